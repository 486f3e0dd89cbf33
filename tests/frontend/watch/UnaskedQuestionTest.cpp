// The poll's question comes up on its own, while the user is busy with
// something else: it takes the keyboard from no other program, and no key
// or click meant for something else answers it. Only an answer given once
// the user can have read it is taken, and then at once.
//
// The input arrives the way a user's does, through the window system: through
// a real X server when the suite runs on one (with the window of another X
// client beside the program's), else through the window system's own queue.

#include "platform/FileUtils.h"
#include "store/DocumentFiles.h"
#include "tests/frontend/support/CabinetWindow.h"
#include "tests/frontend/support/Joined.h"
#include "tests/frontend/support/OtherProgramWindow.h"
#include "tests/frontend/support/QuestionBoxes.h"
#include "tests/frontend/support/RealWindows.h"
#include "tests/frontend/support/Steps.h"
#include "tests/frontend/support/WindowSystemInput.h"
#include "tests/frontend/support/WorkingCopies.h"

#include <QPushButton>
#include <QTest>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

using namespace borvik;
using namespace borvik::test;

namespace {

// The user saves an edit into a working copy.
void SaveEdit(const std::string& copy, const std::string& content)
{
    WriteTextFile(copy, content);
    SetFileModificationTime(copy, kEdited);
}

// A document opened from the cabinet, its working copy watched.
struct Opened {
    std::int32_t id = 0;
    std::string copy;
};

Opened Open(CabinetWindow& cab, const std::string& name)
{
    Opened opened;
    opened.id = cab.AddFile(1, name, "first content");
    cab.Form().CheckOutFile(opened.id, 0);
    opened.copy = cab.Form().WatchList->WatchedFiles.back().FFileName;
    return opened;
}

Qt::Key KeyOf(QChar letter)
{
    return letter == ' ' ? Qt::Key_Space : static_cast<Qt::Key>(Qt::Key_A + (letter.unicode() - 'a'));
}

enum class Outcome { Stored, Discarded, Ignored };

// Where the user's edit is after the question was answered.
void CheckOutcome(TMainForm& form, const Opened& opened, Outcome outcome, const std::string& edit)
{
    QCOMPARE(Awaiting(*form.WatchList), 0);
    switch (outcome) {
    case Outcome::Stored:
        QVERIFY(!PathExists(opened.copy));
        QCOMPARE(S(ReadBack(opened.id)), S(edit));
        break;
    case Outcome::Discarded:
        QVERIFY(!PathExists(opened.copy));
        QCOMPARE(S(ReadBack(opened.id)), QString("first content"));
        break;
    case Outcome::Ignored:
        QCOMPARE(S(ReadTextFile(opened.copy)), S(edit));
        QCOMPARE(S(ReadBack(opened.id)), QString("first content"));
        break;
    }
}

// Gives an answer to `box`: a key, or a click on one of its buttons.
void Answer(WindowSystemInput& input, QMessageBox& box, const QString& answer)
{
    const struct {
        const char* name;
        Qt::Key key;
    } keys[] = {{"y", Qt::Key_Y}, {"n", Qt::Key_N}, {"i", Qt::Key_I}, {"Return", Qt::Key_Return},
                {"Escape", Qt::Key_Escape}};
    for (const auto& k : keys)
        if (answer == k.name) {
            input.Key(input.In(box), k.key);
            input.Flush();
            return;
        }
    QAbstractButton* button = box.button(answer == "click on Yes" ? QMessageBox::Yes : QMessageBox::No);
    input.Click(input.In(*button), button->rect().center());
    input.Flush();
}

}  // namespace

Q_DECLARE_METATYPE(Outcome)

class UnaskedQuestionTest : public QObject {
    Q_OBJECT
private slots:
    // The user saves an edit in another program and types on there. The
    // question comes up meanwhile: every key still goes to that program, and
    // none answers the question, which waits, the edit kept, for the user.
    void KeysTypedIntoAnotherProgramStayThere()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        RealWindows ui;
        WindowSystemInput input;
        if (!input.ThroughX())
            QSKIP("needs an X server, with another program's window on it");
        const Opened opened = Open(cab, "notes");
        OtherProgramWindow editor;
        editor.TakeKeyboard();
        QTRY_VERIFY(QGuiApplication::applicationState() != Qt::ApplicationActive);

        QuestionBoxes questions;
        const QString words = "no yes ignore n y i ";
        QString typed;
        std::atomic<bool> typing {true};
        // At a typist's pace, until the question has been up for longer than
        // it waits before it takes an answer, and more.
        Joined typist(std::thread([&] {
            std::chrono::steady_clock::time_point askedAt {};
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            for (int i = 0; std::chrono::steady_clock::now() < giveUp; ++i) {
                const QChar letter = words[i % words.size()];
                input.Key({}, KeyOf(letter));
                input.Flush();
                typed += letter;
                if (questions.Shown() > 0 && askedAt == std::chrono::steady_clock::time_point {})
                    askedAt = std::chrono::steady_clock::now();
                if (askedAt != std::chrono::steady_clock::time_point {} &&
                    std::chrono::steady_clock::now() - askedAt > std::chrono::milliseconds(2500))
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
            typing = false;
        }));

        Steps steps(90000);
        steps.When([&] { return !typing && editor.Typed() == typed; },
                   [&] {
                       QVERIFY2(questions.Shown() == 1, "the question did not come up while the user typed");
                       QVERIFY(editor.HasKeyboard());
                       QCOMPARE(questions.KeysArrived(), 0);
                       QVERIFY(questions.Current());
                       QCOMPARE(S(ReadTextFile(opened.copy)), QString("edited in another program"));
                   })
            // The user turns to the question (it waits again then, for a key
            // meant for the other program) and answers it with a click.
            .When([&] { return true; }, [&] { input.GiveKeyboard(input.In(*questions.Current())); })
            .When([&] { return questions.Current()->isActiveWindow() && QuestionBoxes::Ready(*questions.Current()); },
                  [&] { Answer(input, *questions.Current(), "click on Yes"); })
            .When([&] { return questions.Closed() == 1; });
        SaveEdit(opened.copy, "edited in another program");
        QTRY_VERIFY_WITH_TIMEOUT(steps.Over(), 120000);
        QVERIFY(!steps.Ended());
        CheckOutcome(form, opened, Outcome::Stored, "edited in another program");
    }

    void TheAnswerGivenAsTheBoxComesUpIsDroppedAndTheNextTaken_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("y") << "y" << Outcome::Stored;
        QTest::newRow("n") << "n" << Outcome::Discarded;
        QTest::newRow("i") << "i" << Outcome::Ignored;
        QTest::newRow("Return") << "Return" << Outcome::Stored;
        QTest::newRow("Escape") << "Escape" << Outcome::Ignored;
        QTest::newRow("click on Yes") << "click on Yes" << Outcome::Stored;
        QTest::newRow("click on No") << "click on No" << Outcome::Discarded;
    }

    // A key or a click that comes at the moment the box is first on the
    // screen, at the spot where it appears, was meant for what was there
    // before: it is dropped. The same key or click once the box takes
    // answers is taken at once.
    void TheAnswerGivenAsTheBoxComesUpIsDroppedAndTheNextTaken()
    {
        QFETCH(QString, answer);
        QFETCH(Outcome, outcome);
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        RealWindows ui;
        WindowSystemInput input;
        const Opened opened = Open(cab, "notes");
        form.activateWindow();
        QTRY_VERIFY(form.isActiveWindow());

        QuestionBoxes questions;
        questions.OnScreen = [&](QMessageBox& box) {
            if (questions.Shown() == 1)
                Answer(input, box, answer);
        };
        const bool byKey = !answer.startsWith("click");
        QPointer<QMessageBox> box;
        Steps steps;
        // Once the box has had the input, it is still up, no button held down.
        steps.When([&] { return byKey ? questions.KeysArrived() == 1 : questions.ReleasesArrived() == 1; },
                   [&] {
                       box = questions.Current();
                       QVERIFY2(box, "the first key or click answered the question");
                       QVERIFY(!QuestionBoxes::AnyButtonDown(*box));
                       QVERIFY(!QuestionBoxes::Ready(*box));
                       QCOMPARE(S(ReadTextFile(opened.copy)), QString("edited"));
                   })
            .When([&] { return QuestionBoxes::Ready(*box); }, [&] { Answer(input, *box, answer); })
            .When([&] { return questions.Closed() == 1; });
        SaveEdit(opened.copy, "edited");
        QTRY_VERIFY_WITH_TIMEOUT(steps.Over(), 60000);
        QVERIFY(!steps.Ended());
        QCOMPARE(questions.Shown(), 1);
        CheckOutcome(form, opened, outcome, "edited");
    }

    // The user answers the question for one copy with a double click: its
    // second click lands on the question for the next copy, which comes up
    // at the same spot at once. It is dropped, and that copy keeps its edit.
    void ADoubleClickAnswersOneQuestionOnly()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        RealWindows ui;
        WindowSystemInput input;
        const Opened first = Open(cab, "notes1");
        const Opened second = Open(cab, "notes2");
        form.activateWindow();
        QTRY_VERIFY(form.isActiveWindow());

        QuestionBoxes questions;
        // The second click, on the same spot: the No button of the next box, which comes up there.
        questions.OnScreen = [&](QMessageBox& box) {
            if (questions.Shown() != 2)
                return;
            QAbstractButton* no = box.button(QMessageBox::No);
            input.Click(input.In(*no), no->rect().center());
            input.Flush();
        };
        QPointer<QMessageBox> secondBox;
        Steps steps;
        steps.When([&] { return questions.Current() && QuestionBoxes::Ready(*questions.Current()); },
                   [&] { Answer(input, *questions.Current(), "click on No"); })
            .When([&] { return questions.Shown() == 2 && questions.Current() && questions.ReleasesArrived() == 1; },
                  [&] {
                      secondBox = questions.Current();
                      QCOMPARE(questions.Closed(), 1);
                      QVERIFY(!QuestionBoxes::AnyButtonDown(*secondBox));
                      QVERIFY(!PathExists(first.copy));
                      QCOMPARE(S(ReadTextFile(second.copy)), QString("second edit"));
                  })
            // The user reads it and keeps the edit for later.
            .When([&] { return QuestionBoxes::Ready(*secondBox); },
                  [&] { Answer(input, *secondBox, "click on Yes"); })
            .When([&] { return questions.Closed() == 2; });
        SaveEdit(first.copy, "first edit");
        SaveEdit(second.copy, "second edit");
        QTRY_VERIFY_WITH_TIMEOUT(steps.Over(), 60000);
        QVERIFY(!steps.Ended());
        CheckOutcome(form, second, Outcome::Stored, "second edit");
    }

    // The user turns away to another program while the question is up, and
    // comes back to the box: it waits again before it takes a key, which
    // might have been meant for the other program.
    void TheBoxWaitsAgainWhenItGetsTheFocusBack()
    {
        CabinetWindow cab;
        TMainForm& form = cab.Form();
        RealWindows ui;
        WindowSystemInput input;
        if (!input.ThroughX())
            QSKIP("needs an X server, with another program's window on it");
        const Opened opened = Open(cab, "notes");
        form.activateWindow();
        QTRY_VERIFY(form.isActiveWindow());

        QuestionBoxes questions;
        std::optional<OtherProgramWindow> editor;
        QPointer<QMessageBox> box;
        Steps steps;
        steps.When([&] { return questions.Current() && QuestionBoxes::Ready(*questions.Current()); },
                   [&] {
                       box = questions.Current();
                       editor.emplace();
                       editor->TakeKeyboard();
                   })
            .When([&] { return !box->isActiveWindow(); },
                  [&] { input.GiveKeyboard(input.In(*box)); })  // the user clicked it
            .When([&] { return box->isActiveWindow(); }, [&] { Answer(input, *box, "n"); })
            .When([&] { return questions.KeysArrived() == 1; },
                  [&] {
                      QVERIFY2(questions.Current(), "a key right after the box got the focus back answered it");
                      QVERIFY(!QuestionBoxes::AnyButtonDown(*box));
                      QCOMPARE(S(ReadTextFile(opened.copy)), QString("edited"));
                  })
            .When([&] { return QuestionBoxes::Ready(*box); }, [&] { Answer(input, *box, "y"); })
            .When([&] { return questions.Closed() == 1; });
        SaveEdit(opened.copy, "edited");
        QTRY_VERIFY_WITH_TIMEOUT(steps.Over(), 60000);
        QVERIFY(!steps.Ended());
        CheckOutcome(form, opened, Outcome::Stored, "edited");
    }
};

BORVIK_FRONTEND_SUITE(UnaskedQuestionTest);

#include "UnaskedQuestionTest.moc"
