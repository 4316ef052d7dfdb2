#include "platform/RequestLine.h"
#include "platform/StatusText.h"
#include "platform/UserClose.h"
#include "platform/UserRequests.h"
#include "support/ManualClock.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/WindowSystemClock.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

using namespace velmora;

namespace {

constexpr std::int64_t kDay = 24LL * 60 * 60 * 1000;
constexpr std::int64_t kWrap = std::int64_t(1) << 32;

const QString kBefore = QStringLiteral("БД успешно подключена");
const QString kFailure = QStringLiteral("Ошибка 1005 (группы,элементы) «РЭС-10» 😀");
const QString kRefusal = QStringLiteral("Вы не можете взять больше, чем есть на складе!");

// The close of a window as the main window drives it: the user's requests,
// the status line, what the close waits for, and the window's own close.
struct Closing {
    Closing()
        : server(100000, 40),
          failures(FailureShown::Screen{[this] { return onScreen; }, [] {}}),
          close(clock, status, failures,
                UserClose::Window{&window, [this] { return underWay || requests.anyUnfinished(); },
                                  [this] { return waitsFor(); },
                                  [this] {
                                      shown << status.text();
                                      failures.textOnLine();
                                  },
                                  [this] { goOn(); }, [this] { ++broughtOnScreen; }}) {
        status = kBefore;
        QObject::connect(&requests, &UserRequests::ended, &close, &UserClose::requestEnded);
    }

    // What the close waits for: a request under way, input held, a box open.
    bool waitsFor() const {
        return unfinished || underWay || requests.anyUnfinished() || FailureShown::latestBoxOpen().has_value();
    }
    // As the window's close goes on past the judging: it waits, or ends.
    void goOn() {
        if (waitsFor()) {
            close.wait();
            return;
        }
        ++closed;
        close.settle();
    }
    // A close the user made now (`offsetMs` from now), arriving now with the
    // window system's stamp. True where it goes on.
    bool closeMade(std::int64_t offsetMs = 0) { return closeMadeAt(InputTime::ofInput(server.stamp(offsetMs))); }
    bool closeMadeAt(const InputTime::Moment& made) {
        if (!close.made(made)) return false;
        goOn();
        return true;
    }
    // A failure's box, `answerAfterMs` after it appeared; `whileOpen` runs
    // before the user answers.
    void failureBox(std::int64_t answerAfterMs = 0, const std::function<void()>& whileOpen = {}) {
        boxes.expect(BoxAnswer::Ok, kRefusal, [&] {
            if (whileOpen) whileOpen();
            server.pass(answerAfterMs);
        });
        boxes.show(kRefusal, QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Error);
    }
    // Runs the program's event loop as far as the close's own step.
    void settleDown() { clock.advance(0); }
    int closingTextsShown() const { return int(shown.count(UserClose::kClosingText)); }

    test::WindowSystemClock server;
    ManualClock clock;
    StatusText status;
    QWidget window;
    UserRequests requests;
    ScriptedMessageBoxes boxes;
    bool underWay = false;
    bool unfinished = false;
    // The window shows on the screen.
    bool onScreen = true;
    int broughtOnScreen = 0;
    QStringList shown;
    int closed = 0;
    FailureShown failures;
    UserClose close;
};

}  // namespace

// A take refused with its box, the box answered: a close made any time after
// the box appeared ends the program, however long after, past half and
// whole wraps of the window system's 32-bit clock, and whether the user
// answered the box at once or just before the close; one made before the
// box appeared (reaching the window only now) is stopped by it.
TEST(UserClose, aFailureShownAnyTimeBeforeTheCloseDoesNotStopIt) {
    const struct {
        const char* label;
        std::int64_t afterMs;
    } distances[] = {
        {"a millisecond", 1},
        {"just under half the wrap", kWrap / 2 - 1},
        {"25 days", 25 * kDay},
        {"the whole wrap", kWrap},
        {"a year", 365 * kDay},
    };
    for (const auto& d : distances) {
        for (const bool answeredLate : {false, true}) {
            SCOPED_TRACE(std::string(d.label) + (answeredLate ? ", the box answered just before the close" : ""));
            Closing c;
            UserRequest take(c.requests);
            c.server.pass(5000);
            c.failureBox(answeredLate ? d.afterMs : 0);
            take.failed();
            if (!answeredLate) c.server.pass(d.afterMs);
            EXPECT_TRUE(c.closeMade());
            c.settleDown();
            EXPECT_EQ(c.closed, 1);
        }
    }
    Closing c;
    UserRequest take(c.requests);
    c.server.pass(5000);
    c.failureBox(300);
    take.failed();
    c.server.pass(3000);
    EXPECT_FALSE(c.closeMade(-3301));
    EXPECT_EQ(c.closed, 0);
    EXPECT_TRUE(c.closeMade());
    c.settleDown();
    EXPECT_EQ(c.closed, 1);
}

// A failure told by its text is shown when the status line shows it. A
// close that reached the program before that moment was made before it,
// with the window system's time or without one (CurrentTime, as some window
// managers send the close), however late the program handles it; one that
// reached it after, without a time, was made after it.
TEST(UserClose, aFailureToldByItsTextStopsACloseThatReachedTheProgramBeforeItWasShown) {
    for (const bool stamped : {true, false}) {
        for (const bool queuedBefore : {true, false}) {
            SCOPED_TRACE(std::string(stamped ? "with a time" : "without a time") +
                         (queuedBefore ? ", queued before the text was shown" : ", sent after"));
            Closing c;
            UserRequest zero(c.requests);
            c.server.pass(300);
            // The user closes while the statement waits for another program's lock.
            const InputTime::Stamp made = stamped ? c.server.stamp() : 0;
            const InputTime::Sequence reached = c.server.sequence;
            c.server.pass(2000);
            c.status = kFailure;
            zero.failed();
            // The status line's tick, overdue after the blocked statement,
            // comes before the close waiting in the queue is handled.
            c.shown << c.status.text();
            c.failures.textOnLine();
            c.server.pass(10);
            const InputTime::Moment close = queuedBefore ? InputTime::ofInput(made, reached)
                                                       : InputTime::ofInput(stamped ? c.server.stamp() : 0);
            EXPECT_EQ(c.closeMadeAt(close), !queuedBefore);
            c.settleDown();
            EXPECT_EQ(c.closed, queuedBefore ? 0 : 1);
            EXPECT_EQ(c.shown.value(c.shown.size() - 1), kFailure);
        }
    }
}

// While its text has not been on the status line, the failure is not shown:
// any close stops, and shows it.
TEST(UserClose, aFailureNotShownYetStopsEveryCloseAndIsShownByIt) {
    Closing c;
    UserRequest zero(c.requests);
    c.status = kFailure;
    zero.failed();
    c.server.pass(900);
    EXPECT_FALSE(c.closeMade());
    EXPECT_EQ(c.shown, QStringList{kFailure});
    c.server.pass(100);
    EXPECT_TRUE(c.closeMade());
    c.settleDown();
    EXPECT_EQ(c.closed, 1);
}

// A request whose box tells its failure, and which sets a status text after
// the box (a name taken, a duplicate found): the failure was shown when the
// box appeared, whatever follows it. A close made behind the box, half a
// second after it appeared, or a quarter second after it was answered, ends
// the program.
TEST(UserClose, aTextSetAfterTheFailuresBoxDoesNotPutItsShowingOff) {
    for (const bool behindTheBox : {true, false}) {
        SCOPED_TRACE(behindTheBox ? "the close behind the box" : "the close after the box");
        Closing c;
        UserRequest rename(c.requests);
        c.failureBox(1000, [&] {
            if (!behindTheBox) return;
            c.server.pass(500);
            EXPECT_TRUE(c.closeMade());
        });
        c.status = QStringLiteral("Имя группы зарезервировано (Others,группы,правка)");
        rename.failed();
        if (!behindTheBox) {
            c.server.pass(250);
            EXPECT_TRUE(c.closeMade());
        }
        c.settleDown();
        EXPECT_EQ(c.closed, 1);
    }
}

// A failure told by two boxes (two groups hold the name asked for): it was
// shown when the first appeared, so a close made between them is not stopped.
TEST(UserClose, aFailureToldByTwoBoxesIsShownFromTheFirst) {
    Closing c;
    UserRequest rename(c.requests);
    c.failureBox(400);
    c.server.pass(100);
    const InputTime::Stamp between = c.server.stamp();
    c.server.pass(100);
    // The program's second ticks on while the second box is open.
    Ticker tick(c.clock, 1000, [] {});
    tick.start();
    c.failureBox(400, [&] { c.clock.advance(3000); });
    rename.failed();
    EXPECT_TRUE(c.closeMadeAt(InputTime::ofInput(between)));
    c.settleDown();
    EXPECT_EQ(c.closed, 1);
}

// Another request's failure box, answered before this request failed by its
// text in a later step: that box told nothing of this failure, which is shown
// only once its text is on the status line.
TEST(UserClose, anotherRequestsBoxDoesNotShowThisRequestsFailure) {
    Closing c;
    UserRequest zero(c.requests);
    Delay statement(c.clock, 100, [&] {
        c.status = kFailure;
        zero.failed();
    });
    statement.start();
    {
        UserRequest take(c.requests);
        c.failureBox(300);
        take.failed();
    }
    c.clock.advance(100);
    c.server.pass(200);
    EXPECT_FALSE(c.closeMade());
    EXPECT_EQ(c.shown.value(c.shown.size() - 1), kFailure);
}

// A failure told only by its text, not on the status line yet, is not hidden
// by another request's failure box that comes and is answered before the
// next tick: a close made after that box was still made before the text was
// shown, and stops. Nor does a box put the moment back before a failure
// shown later.
TEST(UserClose, aFailureNotShownYetIsNotHiddenByALaterBox) {
    Closing c;
    UserRequest zero(c.requests);
    UserRequest take(c.requests);
    c.status = kFailure;
    zero.failed();
    c.server.pass(100);
    c.failureBox(200);
    take.failed();
    c.server.pass(100);
    EXPECT_FALSE(c.closeMade());
    EXPECT_EQ(c.shown.value(c.shown.size() - 1), kFailure);
    c.server.pass(100);
    EXPECT_TRUE(c.closeMade());
    c.settleDown();
    EXPECT_EQ(c.closed, 1);
}

// Two requests in one line, the second asked while the first waited: the
// first is refused by its box, and its end starts the second at once, which
// fails by its text. The first's box told nothing of the second's failure:
// a close made behind that box is stopped by it.
TEST(UserClose, aQueuedRequestsFailureIsNotShownByTheBoxOfTheOneBeforeIt) {
    Closing c;
    RequestLine line(c.clock, RequestLine::Order::Queue, &c.requests);
    line.submit([&] {
        line.after(100, [&] {
            c.failureBox(300, [&] { EXPECT_TRUE(c.closeMade()); });
        });
    });
    line.submit([&] { c.status = kFailure; });
    c.clock.advance(100);
    c.settleDown();
    EXPECT_EQ(c.closed, 0);
    EXPECT_FALSE(c.close.isWaiting());
    EXPECT_EQ(c.closingTextsShown(), 1);
    EXPECT_EQ(c.status.text(), kFailure);
}

// Only a box that tells an outcome shows the failure: a question answered
// (the busy box's "ОК" to try again) before the request fails by its text
// leaves the failure unshown until the text is on the status line.
TEST(UserClose, aQuestionAnsweredBeforeAFailureDoesNotShowIt) {
    Closing c;
    UserRequest import(c.requests);
    c.boxes.expect(BoxAnswer::Ok, QStringLiteral("занят"));
    c.boxes.show(QStringLiteral("Файл базы данных занят другой программой!!!"), QStringLiteral("БД занята"),
                 BoxButtons::OkCancel, BoxIcon::Warning);
    c.server.pass(100);
    EXPECT_TRUE(c.closeMade());
    c.status = kFailure;
    import.failed();
    EXPECT_EQ(c.closed, 0);
    EXPECT_FALSE(c.close.isWaiting());
    EXPECT_EQ(c.shown.value(c.shown.size() - 1), kFailure);
    // A box that answers nothing but tells how it ended counts, whatever
    // its buttons.
    Closing d;
    UserRequest edit(d.requests);
    d.boxes.expect(BoxAnswer::Cancel, QStringLiteral("уже есть"));
    d.boxes.show(BoxRequest{QStringLiteral("Элемент «КТ315» уже есть в базе"), QStringLiteral("Совпадение найдено"),
                            BoxButtons::OkCancel, BoxIcon::Information, 0, true});
    d.status = QStringLiteral("Совпадение найдено");
    edit.failed();
    d.server.pass(250);
    EXPECT_TRUE(d.closeMade());
    d.settleDown();
    EXPECT_EQ(d.closed, 1);
}

// Of two closes waiting, the later decides, whichever reached the window
// first: made after the failure's box appeared, it is not stopped by it.
TEST(UserClose, ofTwoWaitingClosesTheLaterDecides) {
    for (const bool laterFirst : {false, true}) {
        SCOPED_TRACE(laterFirst ? "the later close reaches the window first" : "in the order made");
        Closing c;
        UserRequest take(c.requests);
        const InputTime::Stamp early = c.server.stamp();
        c.server.pass(100);
        c.failureBox(1000, [&] {
            c.server.pass(400);
            if (laterFirst) {
                EXPECT_TRUE(c.closeMade());
                EXPECT_TRUE(c.closeMadeAt(InputTime::ofInput(early)));
            } else {
                EXPECT_TRUE(c.closeMadeAt(InputTime::ofInput(early)));
                EXPECT_TRUE(c.closeMade());
            }
        });
        take.failed();
        c.settleDown();
        EXPECT_EQ(c.closed, 1);
    }
    // Both made before the box: stopped.
    Closing c;
    UserRequest take(c.requests);
    EXPECT_TRUE(c.closeMade());
    c.server.pass(50);
    EXPECT_TRUE(c.closeMade());
    c.server.pass(50);
    c.failureBox(1000);
    take.failed();
    c.settleDown();
    EXPECT_EQ(c.closed, 0);
    EXPECT_FALSE(c.close.isWaiting());
}

// Keys held for a screen reader make the close wait without a word; when a
// request starts while it waits (the held keys made a choice), the closing
// text comes then, once; the close comes when it is carried out.
TEST(UserClose, theClosingTextComesWhenARequestStartsWhileTheCloseWaits) {
    Closing c;
    c.unfinished = true;
    EXPECT_TRUE(c.closeMade());
    EXPECT_TRUE(c.close.isWaiting());
    EXPECT_EQ(c.status.text(), kBefore);
    EXPECT_EQ(c.closingTextsShown(), 0);
    c.unfinished = false;
    auto choice = std::make_optional<UserRequest>(c.requests);
    c.close.check();
    EXPECT_EQ(c.status.text(), UserClose::kClosingText);
    EXPECT_EQ(c.closingTextsShown(), 1);
    c.settleDown();
    EXPECT_EQ(c.closed, 0);
    choice.reset();
    c.settleDown();
    EXPECT_EQ(c.closed, 1);
    EXPECT_EQ(c.closingTextsShown(), 1);
}

// A close made while a box is open, or before a box still open appeared (the
// program was busy with a save that waited for another instance's lock), may
// yet be stopped by what the box tells, or by what the answer it asks for
// leads to: the closing text waits for every box to be answered, and is
// never shown when the failure comes meanwhile. Behind the failure's own box
// the close comes once it is answered, without a word; before it, it stays.
TEST(UserClose, theClosingTextIsShownOnlyForACloseThatWillCome) {
    for (const bool madeBeforeTheBox : {true, false}) {
        SCOPED_TRACE(madeBeforeTheBox ? "made before the box" : "made behind the box, after it appeared");
        Closing c;
        UserRequest save(c.requests);
        const InputTime::Stamp pressed = c.server.stamp();
        c.server.pass(2100);
        c.status = QStringLiteral("Настройки программы не сохранены");
        c.failureBox(800, [&] {
            EXPECT_TRUE(c.closeMadeAt(InputTime::ofInput(madeBeforeTheBox ? pressed + 100 : c.server.stamp(300))));
            EXPECT_NE(c.status.text(), UserClose::kClosingText);
        });
        save.failed();
        c.settleDown();
        EXPECT_EQ(c.closed, madeBeforeTheBox ? 0 : 1);
        EXPECT_EQ(c.closingTextsShown(), 0);
        if (madeBeforeTheBox) EXPECT_EQ(c.status.text(), QStringLiteral("Настройки программы не сохранены"));
    }
    // Behind a question (the merge question) answered "ОК", the request goes
    // on to its failure's box (the merge limit) in the run of the answer:
    // the close stays, never told. Where the request goes on past the answer
    // and then ends as asked, the close is told once the question is
    // answered, and comes.
    for (const bool failsAfter : {true, false}) {
        SCOPED_TRACE(failsAfter ? "the merge limit follows the answer" : "the answer carried out");
        Closing c;
        UserRequest merge(c.requests);
        c.boxes.expect(BoxAnswer::Ok, QStringLiteral("объединить"), [&] {
            c.server.pass(300);
            EXPECT_TRUE(c.closeMade());
            EXPECT_TRUE(c.close.isWaiting());
        });
        c.boxes.show(QStringLiteral("Совпадение найдено. Объединить записи?"), QStringLiteral("Совпадение найдено"),
                     BoxButtons::OkCancel, BoxIcon::Information);
        EXPECT_EQ(c.closingTextsShown(), 0);
        if (failsAfter) {
            c.boxes.expect(BoxAnswer::Ok, QStringLiteral("предел"));
            c.boxes.show(BoxRequest{QStringLiteral("Количество превысит предел «склада» 😀"),
                                    QStringLiteral("Совпадение найдено"), BoxButtons::OkCancel,
                                    BoxIcon::Information, 0, true});
            merge.failed();
        } else {
            c.close.check();
            EXPECT_EQ(c.closingTextsShown(), 1);
            merge.done();
        }
        c.settleDown();
        EXPECT_EQ(c.closed, failsAfter ? 0 : 1);
        EXPECT_EQ(c.closingTextsShown(), failsAfter ? 0 : 1);
        if (failsAfter) EXPECT_EQ(c.status.text(), kBefore);
    }
    // Made before a question's box, the close comes after the answer, and is
    // told then.
    Closing c;
    UserRequest removal(c.requests);
    const InputTime::Stamp asked = c.server.stamp();
    c.server.pass(500);
    c.boxes.expect(BoxAnswer::Ok, QStringLiteral("удалить"), [&] {
        EXPECT_TRUE(c.closeMadeAt(InputTime::ofInput(asked + 10)));
        EXPECT_EQ(c.closingTextsShown(), 0);
    });
    c.boxes.show(QStringLiteral("Вы действительно хотите удалить группу?"), QStringLiteral("Подтвердите удаление"),
                 BoxButtons::OkCancel, BoxIcon::Warning);
    c.close.check();
    EXPECT_EQ(c.closingTextsShown(), 1);
    removal.done();
    c.settleDown();
    EXPECT_EQ(c.closed, 1);
}

// A close told to come is taken back by a failure that stops it: a request
// still under way when the close was made (a save whose start-up check then
// finds no database, a removal that then fails on a lock) fails. The status
// line shows the failure's text at once in place of the closing text, or,
// where the failure set none (its box told it), the text that stood before.
TEST(UserClose, aFailureThatStopsAToldCloseTakesTheClosingTextBack) {
    for (const bool toldByText : {true, false}) {
        SCOPED_TRACE(toldByText ? "the failure told by its text" : "the failure told by its box");
        Closing c;
        UserRequest removal(c.requests);
        c.server.pass(200);
        EXPECT_TRUE(c.closeMade());
        EXPECT_EQ(c.status.text(), UserClose::kClosingText);
        EXPECT_EQ(c.closingTextsShown(), 1);
        c.server.pass(2000);
        if (toldByText)
            c.status = kFailure;
        else
            c.failureBox(300);
        removal.failed();
        c.settleDown();
        EXPECT_EQ(c.closed, 0);
        EXPECT_FALSE(c.close.isWaiting());
        EXPECT_EQ(c.shown.value(c.shown.size() - 1), toldByText ? kFailure : kBefore);
        EXPECT_EQ(c.status.text(), toldByText ? kFailure : kBefore);
    }
}

// Two failures: one told by its text, shown while the other's box is open,
// then the other, told by that box, ends. The box appeared before the text
// was shown, but the moment shown only moves on: a close made between the
// box and the text was still made before the text was shown, and stays.
TEST(UserClose, aLaterFailuresBoxNeverPutsTheMomentShownBack) {
    Closing c;
    UserRequest zero(c.requests);
    UserRequest take(c.requests);
    InputTime::Stamp between = 0;
    c.failureBox(1000, [&] {
        c.server.pass(300);
        between = c.server.stamp();
        c.server.pass(200);
        c.status = kFailure;
        zero.failed();
        c.shown << c.status.text();
        c.failures.textOnLine();
    });
    take.failed();
    EXPECT_FALSE(c.closeMadeAt(InputTime::ofInput(between)));
    EXPECT_EQ(c.closed, 0);
    EXPECT_TRUE(c.closeMade());
    c.settleDown();
    EXPECT_EQ(c.closed, 1);
}

// At the edge: a close made at the very millisecond the failure's text was
// shown, or that reached the program right after the request that showed it
// (its event carries that request's count), came after it and ends the
// program; one a millisecond earlier, or one request earlier, stays.
TEST(UserClose, aCloseRightAfterTheShowingComesAfterIt) {
    const struct {
        const char* label;
        bool timed;
        int offset;  // ms before the showing, or requests
        bool stays;
    } cases[] = {
        {"made a millisecond before", true, -1, true},
        {"made at the millisecond", true, 0, false},
        {"made a millisecond after", true, 1, false},
        {"without a time, reached a request before", false, -1, true},
        {"without a time, reached with the showing's request", false, 0, false},
        {"without a time, reached a request after", false, 1, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        Closing c;
        UserRequest zero(c.requests);
        c.status = kFailure;
        zero.failed();
        c.server.pass(700);
        c.shown << c.status.text();
        c.failures.textOnLine();
        const InputTime::Stamp shownAt = c.server.stamp();
        const InputTime::Sequence shownWith = c.server.sequence;
        const InputTime::Moment close =
            row.timed ? InputTime::ofInput(shownAt + row.offset)
                      : InputTime::ofInput(0, InputTime::Sequence(shownWith + row.offset));
        EXPECT_EQ(c.closeMadeAt(close), !row.stays);
        c.settleDown();
        EXPECT_EQ(c.closed, row.stays ? 0 : 1);
    }
}

// A box that tells an outcome shows only the failure of a request asked
// before it was answered, and ending in the run in which it was answered:
// not one asked after it in the same run, nor one that fails in a later
// step of the request that showed it (a scheduled step between), nor the
// next in line after the request that showed it. A close made after the
// box appeared, before the failure's text was shown, stays.
TEST(UserClose, aBoxShowsOnlyTheFailureOfARequestAskedBeforeItsAnswerInItsRun) {
    const struct {
        const char* label;
        std::function<void(Closing&, RequestLine&)> fail;
    } cases[] = {
        {"asked after the box's answer, in its run",
         [](Closing& c, RequestLine&) {
             c.failureBox(300);
             UserRequest zero(c.requests);
             c.status = kFailure;
             zero.failed();
         }},
        {"failing in a later step of the request that showed the box",
         [](Closing& c, RequestLine& line) {
             line.submit([&c, &line] {
                 c.failureBox(300);
                 line.after(100, [&c] { c.status = kFailure; });
             });
             c.clock.advance(100);
         }},
        {"the next in line after the request that showed the box",
         [](Closing& c, RequestLine& line) {
             line.submit([&c, &line] { line.after(100, [&c] { c.failureBox(300); }); });
             line.submit([&c] { c.status = kFailure; });
             c.clock.advance(100);
         }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        Closing c;
        RequestLine line(c.clock, RequestLine::Order::Queue, &c.requests);
        const InputTime::Stamp before = c.server.stamp();
        c.server.pass(100);
        row.fail(c, line);
        ASSERT_EQ(c.status.text(), kFailure);
        ASSERT_FALSE(c.requests.anyUnfinished());
        // Made once the box had appeared, reaching the window only now.
        EXPECT_FALSE(c.closeMadeAt(InputTime::ofInput(before + 150)));
        EXPECT_EQ(c.closed, 0);
        EXPECT_EQ(c.shown.value(c.shown.size() - 1), kFailure);
    }
}

// A failure told by its text while the window is not on the screen
// (minimized, hidden, unmapped): the status line takes the text, but nobody
// sees it. A close made then, however late, stays, and brings the window
// back on the screen. The window's coming back before the text is on the
// status line shows nothing; once it is on the screen with the text, the
// failure is shown from then: a close made a moment before that stays, one
// made at that moment ends the program, and nothing more is brought back.
TEST(UserClose, aFailureToldByItsTextWaitsForTheWindowToBeOnTheScreen) {
    Closing c;
    c.onScreen = false;
    UserRequest zero(c.requests);
    c.status = kFailure;
    zero.failed();
    c.failures.windowMayShow();
    EXPECT_TRUE(c.failures.waits());
    c.server.pass(700);
    c.shown << c.status.text();
    c.failures.textOnLine();
    EXPECT_TRUE(c.failures.waits());
    c.server.pass(6000);
    EXPECT_FALSE(c.closeMade());
    EXPECT_EQ(c.broughtOnScreen, 1);
    EXPECT_EQ(c.shown.value(c.shown.size() - 1), kFailure);
    c.failures.windowMayShow();
    EXPECT_TRUE(c.failures.waits());
    c.onScreen = true;
    c.server.pass(100);
    const InputTime::Stamp back = c.server.stamp();
    c.failures.windowMayShow();
    EXPECT_FALSE(c.failures.waits());
    c.server.pass(300);
    EXPECT_FALSE(c.closeMadeAt(InputTime::ofInput(back - 1)));
    EXPECT_EQ(c.broughtOnScreen, 1);
    EXPECT_TRUE(c.closeMadeAt(InputTime::ofInput(back)));
    c.settleDown();
    EXPECT_EQ(c.closed, 1);
}
