#pragma once
// The menu procedures' own small windows: a text file shown in a window of its own,
// and the browse window of a table.
#include <QString>

#include <functional>
#include <string>

namespace tav::company {

// The text in a window of its own, shown at once; Esc removes it.
void openTextWindow(const QString& name, const QString& title, const QString& text, bool readOnly);
// The table's rows in a read-only list, shown at once; `onClose` runs when the user
// closes it. A table that cannot be read throws dbf::DbfError and shows nothing.
void openBrowseWindow(const std::string& tablePath, std::function<void()> onClose);

}  // namespace tav::company
