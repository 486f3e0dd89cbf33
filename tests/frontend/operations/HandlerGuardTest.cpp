/*
 * Checks that Guarded runs a handler and answers true when the handler returns. A SilentAbort is
 * dropped with no message and answers false. Any other thrown value shows one "Error" box, with
 * the exception's text or "Unknown error", and also answers false. Nothing escapes when the box
 * itself cannot be shown.
 */
#include "frontend/operations/HandlerGuard.h"
#include "store/SharedState.h"
#include "store/SilentAbort.h"
#include "tests/frontend/support/FrontendTestSupport.h"

#include <QTest>

#include <stdexcept>

using namespace borvik;
using namespace borvik::test;

class HandlerGuardTest : public QObject {
    Q_OBJECT
private slots:
    void RunsTheHandlerAndAnswersTrue()
    {
        StartUpEnvironment env;
        bool ran = false;
        QVERIFY(Guarded([&] { ran = true; }));
        QVERIFY(ran);
        QVERIFY(env.Ui().Log().empty());
    }

    void DropsASilentAbortWithoutAMessage()
    {
        StartUpEnvironment env;
        QVERIFY(!Guarded([] { throw SilentAbort(); }));
        QVERIFY(env.Ui().Log().empty());
    }

    void ShowsAnyOtherErrorWithItsText()
    {
        StartUpEnvironment env;
        QVERIFY(!Guarded([] { throw std::runtime_error("Unable to open file \"/x\""); }));
        QVERIFY(!Guarded([] { throw 42; }));
        QCOMPARE(env.Ui().Log(), (std::vector<std::string> {"ShowError(Error|Unable to open file \"/x\")",
                                                              "ShowError(Error|Unknown error)"}));
    }

    void NothingEscapesWhenNoBoxCanBeShown()
    {
        StartUpEnvironment env;
        env.Ui();  // installed, then taken away: the box itself fails
        ResetSharedState();
        // Even with no user interface left, Guarded must answer false and not throw.
        QVERIFY(!Guarded([] { throw std::runtime_error("lost"); }));
    }
};

BORVIK_FRONTEND_SUITE(HandlerGuardTest);

#include "HandlerGuardTest.moc"
