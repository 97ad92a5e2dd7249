// kovir: the plant-layout generator in its window.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/front_door.h"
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
  try {
    const kovir::Options options =
        kovir::parse_options(std::vector<std::string>(argv + 1, argv + argc), false);
    if (options.help) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (options.version) {
      std::fputs(kovir::version_text("kovir").c_str(), stdout);
      return 0;
    }
    const auto printer = kovir::make_printer(options.printer);
    kovir::WindowBackend window;
    window.on_save_page([](const kovir::Page& page) { kovir::save_page_snapshot(page, "."); });
    kovir::run_to_end(window, *printer);
    return 0;
  } catch (const kovir::OptionsError& e) {
    std::fprintf(stderr, "kovir: %s\n%s", e.what(), kUsage);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kovir: %s\n", e.what());
    return 1;
  }
}
