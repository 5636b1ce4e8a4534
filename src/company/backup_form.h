#pragma once
// What the backups need of the windowing side: the folder dialog of the first
// backup and the main window's minimising.
#include "company/backup.h"

namespace tav::company {

// Shows the proposed backup folder and asks whether to choose another; Yes opens
// a folder dialog. The proposed folder when the user keeps it or cancels.
BackupFolderChooser standardBackupFolderChooser();

// The main window gets its minimise and maximise controls and is minimised.
void minimiseMainWindow();

}  // namespace tav::company
