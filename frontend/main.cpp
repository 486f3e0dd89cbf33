/*
 * Creates the application first, then the interface and the window keeper. Both live until
 * RunBorvik returns the exit code.
 */
#include "frontend/ProgramEntry.h"
#include "frontend/QtUserInterface.h"
#include "frontend/WindowPlacement.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    borvik::QtUserInterface ui;
    borvik::WindowsOnScreen onScreen;
    return borvik::RunBorvik(app);
}
