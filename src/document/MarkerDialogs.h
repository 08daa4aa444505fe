#pragma once
// The two modeless marker dialogs (three-point and four-point set-up) as the document sees
// them. The main frame owns the windows; the core only shows and hides them.

namespace fv {

class CQUARLODoc;

class MarkerDialogs {
public:
    virtual ~MarkerDialogs() = default;
    // Creates the window on first use, then shows it.
    virtual void showDialog() = 0;
    virtual void hideDialog() = 0;
    virtual bool dialogShown() const = 0;
};

// Hides both dialogs, where they exist.
void hideMarkerDialogs(CQUARLODoc& doc);
// Ends an event set-up in progress: step 0 and both dialogs hidden. Called when the set-up
// can no longer go on (another trace made current, the trace closed, its events edited).
void cancelEventSetup(CQUARLODoc& doc);

}  // namespace fv
