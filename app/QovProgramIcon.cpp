/*
 * Loads the program's icon from the resource module at the width and height Windows reports,
 * unshared, so each call makes a new handle.
 */
#include "app/QovProgramIcon.h"

#include "resources/QovTasksResource.h"
#include "winlayer/window.h"

HICON QovLoadProgramIcon(BOOL big) {
    return static_cast<HICON>(::LoadImageW(QovGetResourceInstance(), MAKEINTRESOURCEW(IDI_QOVTASKS), IMAGE_ICON,
                                           ::GetSystemMetrics(big ? SM_CXICON : SM_CXSMICON),
                                           ::GetSystemMetrics(big ? SM_CYICON : SM_CYSMICON), 0));
}
