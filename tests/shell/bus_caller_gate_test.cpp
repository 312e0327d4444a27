#include "shell/BusArgumentSize.h"
#include "shell/BusCallerGate.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusVariant>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

constexpr uint kOwnUser = 1000;

// A call from `sender`: a call made here names its destination where a
// received one names its sender, and the gate reads that one field.
QDBusMessage callFrom(const QString &sender, int serial) {
    return QDBusMessage::createMethodCall(sender, "/p", "i", QStringLiteral("M%1").arg(serial));
}

// The gate with its asks and verdicts recorded.
class GateTest : public ::testing::Test {
protected:
    struct Decided {
        QString member;
        BusCallerGate::Verdict verdict;
    };
    GateTest()
        : gate(kOwnUser, [this](const QString &sender) { asked << sender; },
               [this](const QDBusMessage &call, BusCallerGate::Verdict verdict) {
                   decided.append({call.member(), verdict});
               }) {}

    void admit(const QString &sender, int serial) { gate.admit(callFrom(sender, serial)); }

    QStringList asked;
    QList<Decided> decided;
    BusCallerGate gate;
};

using V = BusCallerGate::Verdict;

TEST_F(GateTest, AsksOncePerSenderAndAnswersWaitingCallsWhenTheUserIsKnown) {
    admit(":1.5", 1);
    admit(":1.5", 2);
    admit(":1.6", 3);
    EXPECT_EQ(asked, (QStringList{":1.5", ":1.6"})) << "one ask per sender, none per call";
    EXPECT_TRUE(decided.isEmpty()) << "nothing decided before the bus answers";
    EXPECT_EQ(gate.waitingCount(), 3);

    gate.userFound(":1.5", kOwnUser);
    gate.userFound(":1.6", kOwnUser + 1);
    ASSERT_EQ(decided.size(), 3);
    EXPECT_EQ(decided[0].member, "M1");
    EXPECT_EQ(decided[0].verdict, V::allowed);
    EXPECT_EQ(decided[1].member, "M2");
    EXPECT_EQ(decided[1].verdict, V::allowed);
    EXPECT_EQ(decided[2].verdict, V::otherUser);
    EXPECT_EQ(gate.waitingCount(), 0);

    // Known now: decided at once, without asking again.
    admit(":1.5", 4);
    admit(":1.6", 5);
    EXPECT_EQ(asked.size(), 2);
    ASSERT_EQ(decided.size(), 5);
    EXPECT_EQ(decided[3].verdict, V::allowed);
    EXPECT_EQ(decided[4].verdict, V::otherUser);
}

TEST_F(GateTest, AnUnknownUserIsRefusedAndAskedAgainNextTime) {
    admit(":1.7", 1);
    gate.userFound(":1.7", std::nullopt);
    ASSERT_EQ(decided.size(), 1);
    EXPECT_EQ(decided[0].verdict, V::otherUser);
    admit(":1.7", 2);
    EXPECT_EQ(asked, (QStringList{":1.7", ":1.7"}));
}

TEST_F(GateTest, ADepartedSenderIsForgottenWithItsWaitingCalls) {
    admit(":1.8", 1);
    gate.userFound(":1.8", kOwnUser);
    admit(":1.9", 2);
    gate.senderGone(":1.8");
    gate.senderGone(":1.9");
    EXPECT_EQ(gate.knownSenderCount(), 0);
    EXPECT_EQ(gate.waitingCount(), 0);
    gate.userFound(":1.9", kOwnUser); // the late answer decides nothing
    EXPECT_EQ(decided.size(), 1);
    EXPECT_EQ(gate.knownSenderCount(), 0) << "a late answer for a departed sender is not kept";
}

TEST_F(GateTest, WaitingCallsAreBoundedPerSenderAndInAll) {
    for (int i = 0; i < BusCallerGate::maxWaitingPerSender + 3; ++i)
        admit(":2.1", i);
    EXPECT_EQ(gate.waitingCount(), BusCallerGate::maxWaitingPerSender);
    ASSERT_EQ(decided.size(), 3);
    for (const Decided &d : decided)
        EXPECT_EQ(d.verdict, V::busy);

    // Many senders: the total bound holds, and a refused newcomer is not asked for.
    decided.clear();
    asked.clear();
    int serial = 0;
    for (int s = 0; gate.waitingCount() < BusCallerGate::maxWaiting; ++s)
        admit(QStringLiteral(":3.%1").arg(s), ++serial);
    const qsizetype asks = asked.size();
    admit(":4.1", ++serial);
    EXPECT_EQ(gate.waitingCount(), BusCallerGate::maxWaiting);
    EXPECT_EQ(asked.size(), asks);
    ASSERT_EQ(decided.size(), 1);
    EXPECT_EQ(decided[0].verdict, V::busy);

    // Answers free the room again.
    gate.userFound(":2.1", kOwnUser);
    EXPECT_EQ(gate.waitingCount(), BusCallerGate::maxWaiting - BusCallerGate::maxWaitingPerSender);
    admit(":4.1", ++serial);
    EXPECT_EQ(asked.last(), ":4.1");
}

TEST_F(GateTest, TheKnownSendersStayBounded) {
    for (int s = 0; s < BusCallerGate::maxKnownSenders + 10; ++s) {
        const QString sender = QStringLiteral(":5.%1").arg(s);
        admit(sender, s);
        gate.userFound(sender, kOwnUser);
    }
    EXPECT_LE(gate.knownSenderCount(), BusCallerGate::maxKnownSenders);
}

TEST(BusArgumentLimits, RefusesOversizedTextAnywhereInACall) {
    const QString small(100, 'x');
    const QString large(5000, 'x');
    auto variant = [](const QVariant &v) { return QVariant::fromValue(QDBusVariant(v)); };
    struct Case {
        const char *what;
        QVariantList arguments;
        bool within;
    };
    const Case cases[] = {
        {"nothing", {}, true},
        {"a date as text", {variant(QStringLiteral("2025-01-31"))}, true},
        {"numbers", {qlonglong(5), true, 2.5}, true},
        {"a long string", {large}, false},
        {"a long string in a variant", {variant(large)}, false},
        {"a long string in a variant in a variant", {variant(variant(large))}, false},
        {"a long byte array", {QByteArray(5000, 'b')}, false},
        {"many short strings", {QStringList(200, small)}, false},
        {"a few short strings", {QStringList(5, small)}, true},
        {"too many values", {QStringList(300, "a")}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(withinBusArgumentLimits(c.arguments), c.within) << c.what;
}

} // namespace
