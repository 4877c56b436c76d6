// Quorvel's start-up, in its order: the main window, then the data module (which connects),
// then the message loop. An error on the way is shown in one box and the run ends with
// exit code 1, before any window of the application has been shown.
#pragma once

#include <QApplication>

namespace db {
class BackgroundAttach;
}

// The application object: also the last guard that keeps an exception from crossing the
// event loop (it reaches the default error dialog; Abort stays silent).
class QuorvelApplication : public QApplication {
public:
    QuorvelApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The application's names; they may be set before the application object exists, and the
// default database's folder follows from them.
void nameApplication();

// Dates and numbers formatted as in Brazil, whatever the system's locale.
void useBrazilianPortuguese();

// Names the application, loads the bundled fonts, makes Brazilian Portuguese the locale and
// loads Qt's Brazilian Portuguese translations.
void prepareApplication(QApplication& app);

// Builds the main window and the data module (with the connection `acesso` attached in the
// background, when given); answers false (after the error box) when start-up failed.
bool createMainObjects(db::BackgroundAttach* acesso = nullptr);

// The data module's lost and mended links told in the status line; again for each new
// data module (a restored database gets one).
void tellLinkChanges();

// Runs start-up and the message loop; answers the exit code.
int runQuorvel(QApplication& app, db::BackgroundAttach* acesso = nullptr);
