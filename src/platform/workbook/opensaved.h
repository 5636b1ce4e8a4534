#pragma once
// A saved workbook shown to the user: opened in the platform's spreadsheet program,
// or, where none can be started, its path told.
#include "platform/ui/messagebox.h"
#include "platform/workbook/workbook.h"

namespace tav::workbook {

// A failed save shows its message (stop icon) and gives false. A saved workbook is
// opened; when no program can open it, the path is told. True when it was saved.
bool openSavedWorkbook(const SaveResult& saved, const ui::Ask& ask);

}  // namespace tav::workbook
