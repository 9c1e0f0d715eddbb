// Pure helpers of the Qt binding: design-pixel scaling, the file dialogs' filter
// and default extension. No Qt here, so they are tested without a display.
#pragma once

#include <string>

namespace tqt {

// A design coordinate (120 ppi) in Qt's device-independent pixels.
int DesignToScreen(int design, double scale);
// A device-independent position back in design pixels (rounded down, so the
// pixel under the cursor is reported and DesignToScreen/ScreenToDesign agree on
// every pixel edge).
int ScreenToDesign(double screen, double scale);

// "Texto|*.txt|Todos|*" -> "Texto (*.txt);;Todos (*)". Patterns separated by ';'
// ("*.txt;*.dat") become Qt's blank-separated list; a last description without
// patterns gets "*". An empty filter gives an empty string (Qt shows all files).
std::string QtNameFilters(const std::string& filter);

// The file name with the default extension (".txt" or "txt") appended when the
// name's last component has none; unchanged when it has one or ext is empty.
std::string WithDefaultExt(const std::string& path, const std::string& ext);

} // namespace tqt
