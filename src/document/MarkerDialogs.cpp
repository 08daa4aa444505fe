/*
 * Closes the reflectance and splice dialogs and clears the marker set-up step.
 */
#include "document/MarkerDialogs.h"

#include "document/CQUARLODoc.h"

namespace fv {

void hideMarkerDialogs(CQUARLODoc& doc) {
    if (doc.reflDialog) doc.reflDialog->hideDialog();
    if (doc.spliceDialog) doc.spliceDialog->hideDialog();
}

void cancelEventSetup(CQUARLODoc& doc) {
    doc.markerSetSource = 0;
    hideMarkerDialogs(doc);
}

}  // namespace fv
