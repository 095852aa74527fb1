/*
 * Drives an implementation of the notify interface through a base-class reference, so the calls
 * are dispatched virtually, as a driver's would be. Methods with a result are checked by their
 * fixed answers, those without one by the strings they append to a shared list. That list is
 * compared once at the end, so the order of the calls matters as well as their arguments.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VoNetworkNotify.h"
#include "VoParse.h"

namespace
{
// Keeps what a driver tells it, as a level would act on it.
class FRecordingNotify : public FNetworkNotify
{
public:
    EAcceptConnection NotifyAcceptingConnection() override { return ACCEPTC_Ignore; }
    void NotifyAcceptedConnection(UNetConnection*) override { Calls.push_back("accepted"); }
    UBOOL NotifyAcceptingChannel(UChannel*) override { return 1; }
    ULevel* NotifyGetLevel() override { return nullptr; }
    void NotifyReceivedText(UNetConnection*, const char* Text) override { Calls.push_back(Text); }
    // The answer depends on the GUID, so a result of 1 for {7, 0, 0, 0} shows that the argument
    // arrived.
    UBOOL NotifySendingFile(UNetConnection*, FGuid GUID) override { return GUID.A == 7; }
    void NotifyReceivedFile(UNetConnection*, int32_t PackageIndex, const char* Error) override
    {
        Calls.push_back(std::to_string(PackageIndex) + Error);
    }
    void NotifyProgress(const char* Str1, const char* Str2, float Seconds) override
    {
        // The cast cuts the seconds to a whole number, so 4.0f is recorded as "4" and not
        // "4.000000".
        Calls.push_back(std::string(Str1) + "/" + Str2 + "/" + std::to_string(static_cast<int>(Seconds)));
    }

    std::vector<std::string> Calls;
};
} // namespace

// The connection answers are numbers that travel between driver and level unchanged.
TEST(NetworkNotify, DriversReachTheOwnerThroughTheInterface)
{
    EXPECT_EQ(ACCEPTC_Reject, 0);
    EXPECT_EQ(ACCEPTC_Accept, 1);
    EXPECT_EQ(ACCEPTC_Ignore, 2);

    FRecordingNotify Recorder;
    FNetworkNotify& Notify = Recorder;
    EXPECT_EQ(Notify.NotifyAcceptingConnection(), ACCEPTC_Ignore);
    EXPECT_EQ(Notify.NotifyAcceptingChannel(nullptr), 1u);
    EXPECT_EQ(Notify.NotifyGetLevel(), nullptr);
    EXPECT_EQ(Notify.NotifySendingFile(nullptr, FGuid{7, 0, 0, 0}), 1u);
    Notify.NotifyAcceptedConnection(nullptr);
    Notify.NotifyReceivedText(nullptr, "HELLO VER=338");
    Notify.NotifyReceivedFile(nullptr, 3, "NetSize");
    Notify.NotifyProgress("Success", "Received 'Town'", 4.0f);
    EXPECT_EQ(Recorder.Calls,
              (std::vector<std::string>{"accepted", "HELLO VER=338", "3NetSize", "Success/Received 'Town'/4"}));
}
