// The preset addon files: one empty file per preset property that the
// limits page adds, through which the panel stores the limits with each
// preset.
#pragma once

#include <span>
#include <string>

#include "limits/sliders.h"

namespace qx {

/// Makes sure that the preset addon folder holds a file for "qxfs" and,
/// for each of `sliders` in order, for its Name and its Name + "type".
/// With `create` false only looks; with `create` true creates the folder
/// (0755) and every missing file (empty, 0666 less the umask). A file that
/// is there is never opened. True when every file is there at the end;
/// false with what is missing (in the terminal's language: only -check
/// looks), or what could not be created and why, in `*err`.
bool PresetAddonFilesExist(std::span<const LimitSlider> sliders, bool create, std::string* err);

/// The -init mode: creates the missing addon files of every limit and
/// restarts the panel so that it reads the plugin description. Each
/// failure is logged and printed on stderr; false when there was one.
bool InitPlugin();

}  // namespace qx
