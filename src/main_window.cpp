// kovir: the plant-layout generator in its window.
#include <cstdlib>
#include <string>

#include "app/front_door.h"
#include "app/session.h"
#include "app/title_icon.h"
#include "platform/page_snapshots.h"
#include "platform/printers.h"
#include "platform/window_backend.h"

namespace {
constexpr const char* kUsage =
    "Usage: kovir [--printer DEST] [--renderer auto|accelerated|software]\n"
    "Builds plant layouts from a relations chart, in a window.\n\n"
    "  --printer DEST   where printouts go: cups (the default printer, the default),\n"
    "                   cups:QUEUE, file:PATH (appended as text) or none\n"
    "  --renderer KIND  how the window is drawn: auto (the default; the graphics card\n"
    "                   where there is one), accelerated, or software (no OpenGL);\n"
    "                   also taken from KOVIR_RENDERER\n"
    "  --help           show this help and end\n"
    "  --version        show the version and end\n\n"
    "In the window: Alt+Enter switches full screen, F12 saves the page as kovir-N.png.\n";

constexpr int kIconSizePx = 64;

kovir::RendererChoice renderer_choice(const kovir::Options& o) {
  const char* from_environment = std::getenv("KOVIR_RENDERER");
  const std::string name =
      o.renderer ? *o.renderer
                 : (from_environment && *from_environment ? from_environment : "auto");
  const auto choice = kovir::renderer_choice_named(name);
  if (!choice) {
    throw kovir::OptionsError("the renderer is auto, accelerated or software, not " + name);
  }
  return *choice;
}

}  // namespace

int main(int argc, char** argv) {
  return kovir::front_door_main(argc, argv, "kovir", false, kUsage, [](const kovir::Options& o) {
    kovir::WindowSettings settings;
    settings.renderer = renderer_choice(o);
    settings.icon = kovir::title_icon(kIconSizePx);
    kovir::WindowBackend window(settings);
    const auto printer = kovir::make_printer(o.printer, window);
    window.on_save_page([](const kovir::Page& page) {
      return kovir::snapshot_message(kovir::save_page_snapshot(page, "."));
    });
    kovir::Session(window, *printer).run();
  });
}
