#pragma once
// F12: the page saved as kovir-1.png (the page at its own size, as kovir-replay writes it) and
// kovir-1-4x3.png (scaled up to 1280 x 960 for documents, the way the window scales it), or with
// the first number after 1 that overwrites nothing.

#include <string>

#include "shell/page.h"

namespace kovir {

struct SnapshotOutcome {
  bool saved = false;
  std::string file;    // the page-sized PNG's name, without the folder, when saved
  std::string reason;  // why nothing was saved, when not
};

// Both files are written whole or not at all: a file is created only where none stood (and
// written through the descriptor that created it, so nothing swapped in under its name is
// touched), and one that cannot be written whole is removed again.
SnapshotOutcome save_page_snapshot(const Page& page, const std::string& folder);

// What the user is told: "saved kovir-3.png" or "screenshot not saved: <reason>".
std::string snapshot_message(const SnapshotOutcome& outcome);

}  // namespace kovir
