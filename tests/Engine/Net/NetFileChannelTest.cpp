// Downloads over an in-memory pair of connections in the fixture game: the client asks for a
// package by GUID, the server sends the file and the client finishes it in its cache folder; and
// a hostile client's requests, each refused while another client's download goes on intact.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../FixtureActorSupport.h"
#include "FileTestSupport.h"
#include "NetTestSupport.h"
#include "VoFile.h"
#include "VoLinker.h"
#include "VoLocalizedText.h"
#include "VoPackage.h"
#include "VoSystemClass.h"

namespace
{
constexpr int32_t DOWNLOAD_INDEX = 1;
constexpr int32_t MAX_FRAMES = 2000;
constexpr int32_t FAST_LINK = 1000000;
// The room of one data bunch in an empty packet of 512 bytes: the packet less its header, one
// bunch header and the end bit, in whole bytes.
constexpr int32_t ONE_BUNCH_ROOM = (512 * 8 - 16 - 64 - 1) / 8;
const FGuid CORE_GUID{1, 2, 3, 4};
const FGuid DOWNLOAD_GUID{0xA1B2C3D4, 5, 6, 0xDEADBEEF};

// The server lets every file go; the client keeps how its downloads ended.
class FFileNotify : public FTestNotify
{
public:
    UBOOL NotifySendingFile(UNetConnection*, FGuid) override { return 1; }
    void NotifyReceivedFile(UNetConnection*, int32_t PackageIndex, const char* Error) override
    {
        Ended.emplace_back(PackageIndex, Error);
    }
    void NotifyProgress(const char* Str1, const char* Str2, float) override { Progress.push_back(std::string(Str1) + "|" + Str2); }

    std::vector<std::pair<int32_t, std::string>> Ended;
    std::vector<std::string> Progress;
};

// The two records both sides know: a package that may not be downloaded, and the download.
void FillMap(UPackageMap* Map, const std::string& File, int32_t Size, bool bServer)
{
    Map->List.Empty();
    for (int32_t i = 0; i < 2; i++)
    {
        FPackageInfo& Info = *new (Map->List) FPackageInfo;
        Info.Guid = i == 0 ? CORE_GUID : DOWNLOAD_GUID;
        Info.Parent = UObject::FindOrCreatePackage(nullptr, i == 0 ? "Core" : "TestDownload");
        Info.FileSize = Size;
        if (bServer)
        {
            Info.Linker = UObject::GetLoader(0);
            if (i == DOWNLOAD_INDEX)
                Info.Url = File.c_str();
        }
        Info.PackageFlags = i == DOWNLOAD_INDEX ? PKG_Downloadable : 0;
    }
}

std::string CacheFileOf(const FFileTestFolder& Folder, const FGuid& Guid)
{
    char Name[64];
    std::snprintf(Name, sizeof(Name), "Cache/%08X%08X%08X%08X.txx", Guid.A, Guid.B, Guid.C, Guid.D);
    return Folder / Name;
}

size_t TemporaryFiles(const FFileTestFolder& Folder)
{
    size_t Count = 0;
    if (std::filesystem::exists(Folder.Path() / "Cache"))
        for (const auto& Entry : std::filesystem::directory_iterator(Folder.Path() / "Cache"))
            Count += Entry.path().extension() == ".tmp";
    return Count;
}

bool Contains(const std::string& Text, const char* Part)
{
    return Text.find(Part) != std::string::npos;
}

// A pair whose server offers one file of Size bytes; the client's record advertises
// ClientSize bytes (Size unless a test says otherwise).
struct FDownloadScene
{
    bool Registered = (RegisterNetTestClasses(), true);
    FFileTestFolder Folder;
    FConnectionPair Pair{FPairOptions{.bInFixtureGame = true}};
    FFileNotify ClientFiles;
    FFileNotify ServerFiles;
    std::string Source = Folder / "TestDownload.u";
    std::string Bytes;

    explicit FDownloadScene(int32_t Size, int32_t ClientSize = -1)
    {
        Bytes = PatternBytes(static_cast<size_t>(Size));
        WriteFileBytes(Source, Bytes);
        GSys->CachePath = (Folder / "Cache").c_str();
        Pair.ClientDriver->Notify = &ClientFiles;
        Pair.ServerDriver->Notify = &ServerFiles;
        Pair.Client->CurrentNetSpeed = FAST_LINK;
        Pair.Server->CurrentNetSpeed = FAST_LINK;
        FillMap(Pair.Server->PackageMap, Source, Size, true);
        FillMap(Pair.Client->PackageMap, Source, ClientSize < 0 ? Size : ClientSize, false);
        // Both ends stand connected: each has its control channel 0.
        Pair.Open(Pair.Client, 0);
        Pair.Open(Pair.Server, 0);
    }

    // Frames until the client heard the download's end.
    void RunUntilEnded()
    {
        for (int32_t Frame = 0; Frame < MAX_FRAMES && ClientFiles.Ended.empty(); Frame++)
        {
            Pair.AdvanceTime(0.01);
            Pair.TickDrivers(0.01);
        }
        ASSERT_EQ(ClientFiles.Ended.size(), 1u);
    }

    std::string Download()
    {
        Pair.Client->RequestPackage(DOWNLOAD_INDEX);
        RunUntilEnded();
        return ClientFiles.Ended.empty() ? "" : ClientFiles.Ended[0].second;
    }
};
// Each case in a fixture game of its own: the pairs' objects have fixed names.
template<class F> void InFreshGame(F&& Body)
{
    RunInFreshProcess([&] {
        FFixtureGame Game("Game");
        ASSERT_EQ(Game.Load("Engine"), "");
        Body();
    });
}
} // namespace

TEST(NetFileChannel, AFileArrivesWholeInTheCacheUnderItsGuid)
{
    for (int32_t Size : {1, 4000, 60000})
    {
        InFreshGame([&] {
            FDownloadScene Scene(Size);
            EXPECT_EQ(Scene.Download(), "") << Size;
            EXPECT_EQ(Scene.ClientFiles.Ended[0].first, DOWNLOAD_INDEX);
            EXPECT_EQ(ReadFileBytes(CacheFileOf(Scene.Folder, DOWNLOAD_GUID)), Scene.Bytes) << Size;
            EXPECT_EQ(TemporaryFiles(Scene.Folder), 0u);
            ASSERT_FALSE(Scene.ClientFiles.Progress.empty());
            EXPECT_EQ(Scene.ClientFiles.Progress.back(), "Success|Received 'TestDownload'");
        });
    }
}

// With the packet empty, a file of exactly one bunch's room goes in one bunch that closes the
// channel; a file of 0 bytes goes as one empty closing bunch, which the client takes as refused.
TEST(NetFileChannel, OneBunchCarriesAFileOfItsRoomAndAnEmptyFileIsRefused)
{
    for (int32_t Size : {ONE_BUNCH_ROOM, 0})
    {
        InFreshGame([&] {
            FDownloadScene Scene(Size);
            Scene.Pair.Client->RequestPackage(DOWNLOAD_INDEX);
            Scene.Pair.Client->FlushPacket();
            Scene.Pair.Deliver(Scene.Pair.Client);
            Scene.Pair.Server->FlushPacket();
            Scene.Pair.Server->InFlight.clear();
            UChannel* Serving = Scene.Pair.Server->OpenChannels.Last();
            ASSERT_TRUE(Serving->IsA(UFileChannel::StaticClass()));
            const int32_t ChIndex = Serving->ChIndex;
            Scene.Pair.Server->Tick();
            EXPECT_EQ(Scene.Pair.Server->OutReliable[ChIndex], 1) << Size;
            EXPECT_TRUE(Serving->Closing) << Size;
            EXPECT_EQ(static_cast<UFileChannel*>(Serving)->Transferred, Size);
            Scene.RunUntilEnded();
            if (Size == 0)
                EXPECT_TRUE(Contains(Scene.ClientFiles.Ended[0].second, "NetRefused")) << Scene.ClientFiles.Ended[0].second;
            else
                EXPECT_EQ(ReadFileBytes(CacheFileOf(Scene.Folder, DOWNLOAD_GUID)), Scene.Bytes);
        });
    }
}

// A size other than the advertised one fails, at once when more arrives than was advertised,
// and leaves neither the temporary file nor a cache file.
TEST(NetFileChannel, ASizeOtherThanAdvertisedIsNetSizeAndLeavesNoFile)
{
    for (int32_t Advertised : {3000, 5000, 10})
    {
        InFreshGame([&] {
            FDownloadScene Scene(4000, Advertised);
            EXPECT_TRUE(Contains(Scene.Download(), "NetSize")) << Advertised;
            EXPECT_EQ(TemporaryFiles(Scene.Folder), 0u) << Advertised;
            EXPECT_FALSE(std::filesystem::exists(CacheFileOf(Scene.Folder, DOWNLOAD_GUID))) << Advertised;
        });
    }
}

// A cache folder that cannot be made gives "NetOpen"; a cache file that cannot be replaced
// (a folder of that name) gives "NetMove", and the temporary file goes.
TEST(NetFileChannel, AnUnwritableCacheOrAFailingMoveEndsTheDownload)
{
    InFreshGame([] {
        FDownloadScene Scene(100);
        WriteFileBytes(Scene.Folder / "Blocked", "a file, not a folder");
        GSys->CachePath = (Scene.Folder / "Blocked/Cache").c_str();
        EXPECT_TRUE(Contains(Scene.Download(), "NetOpen"));
    });
    InFreshGame([] {
        FDownloadScene Scene(100);
        std::filesystem::create_directories(CacheFileOf(Scene.Folder, DOWNLOAD_GUID) + "/inside");
        EXPECT_TRUE(Contains(Scene.Download(), "NetMove"));
        EXPECT_EQ(TemporaryFiles(Scene.Folder), 0u);
    });
}

// Without a free channel the request fails at once through the notify.
FRESH_ENGINE_TEST(NetFileChannel, NoFreeChannelIsChAllocate)
{
    FDownloadScene Scene(100);
    for (int32_t i = 1; i < MAX_CHANNELS; i++)
        ASSERT_NE(Scene.Pair.Client->CreateChannel(CHTYPE_Control, 1, i), nullptr);
    Scene.Pair.Client->RequestPackage(DOWNLOAD_INDEX);
    ASSERT_EQ(Scene.ClientFiles.Ended.size(), 1u);
    EXPECT_TRUE(Contains(Scene.ClientFiles.Ended[0].second, "ChAllocate"));
}

namespace
{
// What a hostile client does on its own connection to the scene's server.
enum class EHostile
{
    UndownloadableGuid,
    UnknownGuid,
    ShortRequest,
    SecondRequestOnTheChannel,
    SecondChannelWhileServing,
};

// A second client of the scene's server, on a connection pair of its own that the test carries.
struct FHostileClient
{
    FFileNotify Files;
    UTestNetDriver* Driver = MakeFixtureObject<UTestNetDriver>("HostileDriver");
    UTestConnection* Client = MakeFixtureObject<UTestConnection>("HostileClient");
    UTestConnection* Server = MakeFixtureObject<UTestConnection>("HostileServer");

    explicit FHostileClient(FDownloadScene& Scene)
    {
        Driver->Notify = &Files;
        Client->InitConnection(Driver, 512, USOCK_Open);
        Server->InitConnection(Scene.Pair.ServerDriver, 512, USOCK_Open);
        Driver->ServerConnection = Client;
        Scene.Pair.ServerDriver->ClientConnections.AddItem(Server);
        Client->CurrentNetSpeed = FAST_LINK;
        Server->CurrentNetSpeed = FAST_LINK;
        FillMap(Server->PackageMap, Scene.Source, static_cast<int32_t>(Scene.Bytes.size()), true);
        FillMap(Client->PackageMap, Scene.Source, static_cast<int32_t>(Scene.Bytes.size()), false);
        Client->CreateChannel(CHTYPE_Control, 1, 0);
        Server->CreateChannel(CHTYPE_Control, 1, 0);
    }

    // A request bunch of the given bytes on a file channel of its own.
    UChannel* SendRaw(const std::vector<uint8_t>& Payload, UChannel* Channel = nullptr)
    {
        if (!Channel)
        {
            Channel = Client->CreateChannel(CHTYPE_File, 1);
            static_cast<UFileChannel*>(Channel)->PackageIndex = DOWNLOAD_INDEX;
        }
        FOutBunch Bunch = FConnectionPair::MakeBunch(Channel, true, Payload);
        Channel->SendBunch(&Bunch, 0);
        return Channel;
    }

    void Act(EHostile Kind)
    {
        const FGuid& Guid = DOWNLOAD_GUID;
        const std::vector<uint8_t> GuidBytes{
            static_cast<uint8_t>(Guid.A), static_cast<uint8_t>(Guid.A >> 8), static_cast<uint8_t>(Guid.A >> 16),
            static_cast<uint8_t>(Guid.A >> 24), 5, 0, 0, 0, 6, 0, 0, 0, 0xEF, 0xBE, 0xAD, 0xDE};
        switch (Kind)
        {
        case EHostile::UndownloadableGuid:
            Client->RequestPackage(0);
            break;
        case EHostile::UnknownGuid:
            Client->PackageMap->List(DOWNLOAD_INDEX).Guid = FGuid{9, 9, 9, 9};
            Client->RequestPackage(DOWNLOAD_INDEX);
            break;
        case EHostile::ShortRequest:
            SendRaw(std::vector<uint8_t>(GuidBytes.begin(), GuidBytes.begin() + 15));
            break;
        case EHostile::SecondRequestOnTheChannel:
            SendRaw(GuidBytes, SendRaw(GuidBytes));
            break;
        case EHostile::SecondChannelWhileServing:
            Client->RequestPackage(DOWNLOAD_INDEX);
            Client->RequestPackage(DOWNLOAD_INDEX);
            break;
        }
    }

    void Exchange()
    {
        Client->FlushPacket();
        for (const FDatagram& Datagram : Client->InFlight)
            Server->ProcessRawPacket(Datagram.data(), static_cast<int32_t>(Datagram.size()));
        Client->InFlight.clear();
        for (const FDatagram& Datagram : Server->InFlight)
            Client->ProcessRawPacket(Datagram.data(), static_cast<int32_t>(Datagram.size()));
        Server->InFlight.clear();
        Driver->TickConnections();
    }
};
} // namespace

// Each bad request is refused ("NetInvalid", a closing bunch the client sees as refused), and
// the honest client's download on the same server finishes intact.
TEST(NetFileChannel, AHostileClientIsRefusedWhileAnotherDownloadFinishes)
{
    const EHostile Cases[] = {EHostile::UndownloadableGuid, EHostile::UnknownGuid, EHostile::ShortRequest,
                              EHostile::SecondRequestOnTheChannel, EHostile::SecondChannelWhileServing};
    for (EHostile Kind : Cases)
    {
        InFreshGame([&] {
            const int32_t Case = static_cast<int32_t>(Kind);
            FDownloadScene Scene(30000);
            FHostileClient Hostile(Scene);
            Scene.Pair.Client->RequestPackage(DOWNLOAD_INDEX);
            Hostile.Act(Kind);
            const std::string Invalid = LocalizeError("NetInvalid", "Engine");
            const std::vector<std::string> Lines = LogTextsOf([&] {
                for (int32_t Frame = 0; Frame < MAX_FRAMES && Scene.ClientFiles.Ended.empty(); Frame++)
                {
                    Scene.Pair.AdvanceTime(0.01);
                    Hostile.Driver->Time += 0.01;
                    Scene.Pair.TickDrivers(0.01);
                    Hostile.Exchange();
                }
            });
            EXPECT_EQ(std::count(Lines.begin(), Lines.end(), Invalid), 1) << Case;
            ASSERT_EQ(Scene.ClientFiles.Ended.size(), 1u) << Case;
            EXPECT_EQ(Scene.ClientFiles.Ended[0].second, "") << Case;
            EXPECT_EQ(ReadFileBytes(CacheFileOf(Scene.Folder, DOWNLOAD_GUID)), Scene.Bytes) << Case;
            ASSERT_FALSE(Hostile.Files.Ended.empty()) << Case;
            EXPECT_NE(Hostile.Files.Ended[0].second, "") << Case;
        });
    }
}

// Halfway through, the downloading channel names its temporary file, what it received and the
// size it expects.
TEST(NetFileChannel, ADownloadDescribesItsProgress)
{
    InFreshGame([] {
        constexpr int32_t SIZE = 200000; // beyond what the reliable window holds at once
        FDownloadScene Scene(SIZE);
        Scene.Pair.Server->CurrentNetSpeed = 20000; // a few bunches a frame: the file takes many frames
        Scene.Pair.Client->RequestPackage(DOWNLOAD_INDEX);
        const auto FindDownload = [&]() -> UFileChannel* {
            for (int32_t i = 0; i < Scene.Pair.Client->OpenChannels.Num(); i++)
                if (auto* File = Cast<UFileChannel>(Scene.Pair.Client->OpenChannels(i)))
                    return File;
            return nullptr;
        };
        UFileChannel* Download = FindDownload();
        for (int32_t Frame = 0; Frame < MAX_FRAMES && Download && Download->Transferred == 0; Frame++)
        {
            Scene.Pair.AdvanceTime(0.01);
            Scene.Pair.TickDrivers(0.01);
            Download = FindDownload();
        }
        ASSERT_NE(Download, nullptr) << "the download ended before it was seen halfway";
        ASSERT_GT(Download->Transferred, 0);
        ASSERT_LT(Download->Transferred, SIZE);
        ASSERT_TRUE(Scene.ClientFiles.Ended.empty());
        const std::string Text = *Download->Describe();
        EXPECT_EQ(Text, "File='" + std::string(Download->Filename) + "', Received=" +
                            std::to_string(Download->Transferred) + "/" + std::to_string(SIZE) + " State=open");
        EXPECT_TRUE(Contains(Download->Filename, "Cache")) << Download->Filename;
        EXPECT_EQ(TemporaryFiles(Scene.Folder), 1u);
    });
}
