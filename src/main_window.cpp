// kovir: the plant-layout generator in its window.
#include "app/front_door.h"
#include "app/session.h"
#include "platform/page_snapshots.h"
#include "platform/printers.h"
#include "platform/window_backend.h"

namespace {
constexpr const char* kUsage =
    "Usage: kovir [--printer DEST]\n"
    "Builds plant layouts from a relations chart, in a window.\n\n"
    "  --printer DEST  where printouts go: cups (the default printer, the default),\n"
    "                  cups:QUEUE, file:PATH (appended as text) or none\n"
    "  --help          show this help and end\n"
    "  --version       show the version and end\n\n"
    "In the window: Alt+Enter switches full screen, F12 saves the page as kovir-N.png.\n";
}  // namespace

int main(int argc, char** argv) {
  return kovir::front_door_main(argc, argv, "kovir", false, kUsage, [](const kovir::Options& o) {
    kovir::WindowBackend window;
    const auto printer = kovir::make_printer(o.printer, window);
    window.on_save_page([](const kovir::Page& page) { kovir::save_page_snapshot(page, "."); });
    kovir::Session(window, *printer).run();
  });
}
