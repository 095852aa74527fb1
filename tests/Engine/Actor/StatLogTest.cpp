// The stat log natives over the fixture game: local and world log files, the world log's
// scrambling and checksum (checked against python3's hashlib), the batchers started as
// programs without a shell, and the time-zone reference.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>
#include <vector>

#include "../FixtureActorSupport.h"
#include "ScriptAssembler.h"
#include "VoEngineEvents.h"
#include "VoLevel.h"
#include "VoInfoClasses.h"
#include "VoNativeTable.h"
#include "VoZoneClasses.h"

namespace
{
// What the checksum key is when the ini names none: logs are verified with this value.
constexpr const char* DEFAULT_KEY_HEX = "3b915e07c42ad86610fb834d9e2571b6";
// XOR with a fixed byte undoes itself, so applying it to the bytes of a finished world log gives
// back the plain lines; a carriage return, 0x0D, is stored as 0xAA.
constexpr uint8_t SCRAMBLE_BYTE = 0xA7;

// The fixture game with Engine loaded, run from a System folder of its own, and one string
// variable that natives can write through as an out parameter.
class FStatLogRun
{
public:
    FStatLogRun()
    {
        EXPECT_EQ(Game.Load("Engine"), "");
        std::filesystem::create_directories(Work.Path() / "System");
        // The log names below start with "..\Logs\", which resolves against the current folder, so
        // the files land in Logs beside System, where Written looks for them.
        std::filesystem::current_path(Work.Path() / "System");
        FScriptBuilder Builder(UObject::GetTransientPackage());
        UClass* Host = Builder.Class("StatLogHost");
        Function = Builder.Function(Host, "Run");
        Variable = Builder.Property<UStrProperty>(Function, "S");
        Builder.Finish(Function, FScriptAssembler());
        Builder.LinkClass(Host);
        // The frame's variables live in this raw block, so the string in it starts as zero bytes
        // and no constructor runs for it.
        Locals.assign(Function->PropertiesSize, 0);
    }
    // The vector frees only its bytes; the string's own storage has to be released through the
    // function's properties while the block still exists.
    ~FStatLogRun() { Function->DestroyValues(Locals.data()); }

    // Calls the native bound by name "int<Class>exec<Name>" on Object with the argument code.
    void Call(UObject* Object, const char* Symbol, FScriptAssembler Arguments = {}, void* Result = nullptr)
    {
        // The lookup goes to the package that holds AStatLog for every symbol, including the
        // natives of AStatLogFile.
        auto* Handler = static_cast<FNativeHandler*>(
            FindNativeExport(static_cast<UPackage*>(AStatLog::StaticClass()->GetOuter()), Symbol, 1));
        // A failed assertion leaves only this method; the calling test goes on, with Result
        // untouched.
        ASSERT_NE(Handler, nullptr) << Symbol;
        // Callers pass the arguments alone, since the end marker is added here. The bytes are
        // copied to a local because the frame points into them while the native runs.
        Arguments.EndParms();
        std::vector<uint8_t> Code = Arguments.Bytes();
        FFrame Stack(Object, Function, Code.data(), Locals.data());
        (*Handler)(Object, Stack, Result);
        // The native must have read each argument and the end marker: one that takes too few or
        // too many parameters leaves the code pointer elsewhere.
        EXPECT_EQ(Stack.Code, Code.data() + Code.size()) << Symbol;
    }

    // This refers straight into the frame's block, so a value set here is what a native finds in
    // its out parameter, and what the native writes is read back the same way.
    FString& String() { return *reinterpret_cast<FString*>(Locals.data() + Variable->Offset); }

    // Both names must be set before the native runs. The log is written under the .tmp name and is
    // found under the .log name once CloseLog has run.
    AStatLogFile* OpenLog(const char* Name, bool World)
    {
        auto* Log = MakeFixtureObject<AStatLogFile>(Name);
        Log->bWorldLog = World;
        Log->StatLogFile = *FString::Printf("..\\Logs\\%s.tmp", Name);
        Log->StatLogFinal = *FString::Printf("..\\Logs\\%s.log", Name);
        Call(Log, "intAStatLogFileexecOpenLog");
        return Log;
    }

    std::string Written(const char* Name) { return ReadFileBytes(Work.Path() / "Logs" / Name); }

    FFixtureGame Game{"Game"};
    FFileTestFolder Work;
    UFunction* Function = nullptr;
    UStrProperty* Variable = nullptr;
    std::vector<uint8_t> Locals;
};

// The loop variable is unsigned because a negative char would widen to something like ffffffa7,
// and the three-byte buffer would keep only its leading "ff".
std::string Hex(const std::string& Bytes)
{
    std::string Text;
    char Pair[3];
    for (unsigned char C : Bytes)
    {
        std::snprintf(Pair, sizeof(Pair), "%02x", C);
        Text += Pair;
    }
    return Text;
}

// python3's MD5 of the bytes given in hexadecimal.
std::string PythonMd5(const std::string& HexBytes)
{
    // The argument stands unquoted in a shell command, so HexBytes must hold hexadecimal digits
    // only.
    const std::string Command =
        "python3 -c 'import hashlib,sys; print(hashlib.md5(bytes.fromhex(sys.argv[1])).hexdigest())' " + HexBytes;
    std::string Output;
    if (FILE* Pipe = popen(Command.c_str(), "r"))
    {
        char Buffer[64];
        while (std::fgets(Buffer, sizeof(Buffer), Pipe))
            Output += Buffer;
        pclose(Pipe);
    }
    // This drops the newline that print adds. If python3 gives no output, the result is empty,
    // which the caller detects by its length.
    return Output.substr(0, Output.find('\n'));
}

TEST(StatLog, LocalLogLinesEndInCrLfAndTheFileGetsItsFinalName)
{
    RunInFreshProcess([] {
        FStatLogRun Run;
        AStatLogFile* Log = Run.OpenLog("Local", false);
        ASSERT_NE(static_cast<FArchive*>(Log->LogAr), nullptr);
        // An empty text still produces a line, the bare CR LF expected below.
        Run.Call(Log, "intAStatLogFileexecFileLog", FScriptAssembler().StringConst(""));
        // The flush makes the line readable from the .tmp file while the log is still open.
        Run.Call(Log, "intAStatLogFileexecFileFlush");
        EXPECT_EQ(Run.Written("Local.tmp"), "\r\n");
        Run.Call(Log, "intAStatLogFileexecFileLog", FScriptAssembler().StringConst("frag\t1 2"));
        Run.Call(Log, "intAStatLogFileexecCloseLog");
        EXPECT_EQ(static_cast<FArchive*>(Log->LogAr), nullptr);
        EXPECT_EQ(Run.Written("Local.log"), "\r\nfrag\t1 2\r\n");
        EXPECT_FALSE(std::filesystem::exists(Run.Work.Path() / "Logs" / "Local.tmp"));

        // Without a checksum (a local log, or a closed one) the watermark and the checksum do nothing.
        Run.String() = "abc";
        // The log was local and is closed by now, so "abc" must come through both calls unchanged.
        Run.Call(Log, "intAStatLogFileexecWatermark", FScriptAssembler().StringConst("x"));
        Run.Call(Log, "intAStatLogFileexecGetChecksum", FScriptAssembler().Local(Run.Variable));
        EXPECT_STREQ(*Run.String(), "abc");
    });
}

TEST(StatLog, WorldLogIsScrambledAndItsChecksumCoversTheWatermarksAndTheKey)
{
    RunInFreshProcess([] {
        FStatLogRun Run;
        struct FCase
        {
            const char* Name;
            const char* KeySetting; // null: the default key
            const char* KeyHex;
        };
        // The order matters, because a key set in the configuration stays for later cases: the one
        // relying on no setting comes first. The second key is upper case in the setting and lower
        // case in the expectation, but both spell the same bytes. The third ends in G, which is no
        // hexadecimal digit, so the default applies.
        for (const FCase& Case : {FCase{"World", nullptr, DEFAULT_KEY_HEX},
                                  FCase{"Keyed", "00112233445566778899AABBCCDDEEFF", "00112233445566778899aabbccddeeff"},
                                  FCase{"Malformed", "00112233445566778899AABBCCDDEEFG", DEFAULT_KEY_HEX}})
        {
            if (Case.KeySetting)
                GConfig->SetString("Engine.StatLogFile", "ChecksumKey", Case.KeySetting);
            AStatLogFile* Log = Run.OpenLog(Case.Name, true);
            ASSERT_NE(static_cast<void*>(Log->Context), nullptr);
            Run.Call(Log, "intAStatLogFileexecFileLog", FScriptAssembler().StringConst("kill 1 2"));
            // Watermarks feed the checksum and not the file: "end" never shows up in the log, and
            // "kill 1 2" counts once in the checksum although it was also logged.
            for (const char* Line : {"kill 1 2", "end"})
                Run.Call(Log, "intAStatLogFileexecWatermark", FScriptAssembler().StringConst(Line));
            // The checksum is appended to what the variable holds, so the result is "abc" followed
            // by 32 digits.
            Run.String() = "abc";
            // The checksum has to be fetched before CloseLog, which clears the context it is
            // computed from.
            Run.Call(Log, "intAStatLogFileexecGetChecksum", FScriptAssembler().Local(Run.Variable));
            Run.Call(Log, "intAStatLogFileexecCloseLog");
            EXPECT_EQ(static_cast<void*>(Log->Context), nullptr);

            std::string Plain = Run.Written((std::string(Case.Name) + ".log").c_str());
            for (char& C : Plain)
                C = static_cast<char>(static_cast<uint8_t>(C) ^ SCRAMBLE_BYTE);
            EXPECT_EQ(Plain, "kill 1 2\r\n") << Case.Name;
            // The key is joined after Hex has run, so python3 decodes it to 16 raw bytes following
            // the watermark lines, each of which ends in CR LF.
            const std::string Expected = PythonMd5(Hex("kill 1 2\r\nend\r\n") + Case.KeyHex);
            ASSERT_EQ(Expected.size(), 32u) << "python3 hashlib did not answer";
            EXPECT_EQ(std::string(*Run.String()), "abc" + Expected) << Case.Name;
        }
        EXPECT_TRUE(Run.Game.Run.Logged("Engine.StatLogFile ChecksumKey is not 32 hexadecimal digits; using the default"));
    });
}

// The batcher is a program started with an argument vector: the log's name stays one argument,
// whatever characters it holds.
TEST(StatLog, SilentBatcherReceivesTheLogNameAsAnArgument)
{
    RunInFreshProcess([] {
        FStatLogRun Run;
        const std::filesystem::path Batcher = Run.Work.Path() / "batcher";
        const std::filesystem::path Received = Run.Work.Path() / "received";
        // The script prints one argument per line to a .part file and then renames it, so once the
        // file exists under its final name its content is complete.
        WriteFileBytes(Batcher, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + Received.string() + ".part\"\nmv \"" +
                                    Received.string() + ".part\" \"" + Received.string() + "\"\n");
        std::filesystem::permissions(Batcher, std::filesystem::perms::owner_all);
        auto* Log = MakeFixtureObject<AStatLogFile>("Batched");
        auto* Level = MakeFixtureObject<ALevelInfo>("BatchLevel");
        auto* Game = MakeFixtureObject<AGameInfo>("BatchGame");
        Game->LocalLogFileName = "x;touch pwned.log";
        Level->Game = Game;
        Log->Level = Level;
        Log->LocalBatcherURL = Batcher.c_str();
        Run.Call(Log, "intAStatLogexecExecuteSilentLogBatcher");
        // The batcher runs alongside the test, so this polls for its output for up to 500 times 10
        // ms, about five seconds.
        for (int i = 0; i < 500 && !std::filesystem::exists(Received); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Four arguments arrive: the space divides the log name into "x;touch" and "pwned.log",
        // while the semicolon is passed on as plain text.
        EXPECT_EQ(ReadFileBytes(Received), "-b\nfalse\nx;touch\npwned.log\n");
        // A shell would have taken the semicolon as the end of a command and created this file in
        // the current folder, System.
        EXPECT_FALSE(std::filesystem::exists(Run.Work.Path() / "System" / "pwned.log"));
        EXPECT_TRUE(Run.Game.Run.Logged(std::string("CreateProc ") + Batcher.c_str() + " -b false x;touch pwned.log"));
    });
}

// POSIX zone strings count hours west of UTC as positive, so "XXX-2" lies two hours east and gives
// "+2.0", while "XXX5" gives "-5.0". Zero carries no sign.
TEST(StatLog, GmtReferenceIsSignedOnlyEastOfUtc)
{
    RunInFreshProcess([] {
        FStatLogRun Run;
        auto* Log = MakeFixtureObject<AStatLog>("Zoned");
        for (const auto& [Zone, Expected] : {std::pair{"XXX-2", "+2.0"}, std::pair{"UTC0", "0.0"}, std::pair{"XXX5", "-5.0"}})
        {
            setenv("TZ", Zone, 1);
            // The C library picks up the changed TZ variable for local time through this call.
            tzset();
            FString Result;
            Run.Call(Log, "intAStatLogexecGetGMTRef", {}, &Result);
            EXPECT_STREQ(*Result, Expected) << Zone;
        }
    });
}

// "Identifier Value" per LogGameSpecial event the recording log receives.
std::vector<std::string> GSpecials;

void RecordSpecial(UObject*, FFrame& Stack, void*)
{
    // The event declares two string parameters and nothing before them, so the frame's block
    // starts with Identifier and Value side by side.
    const FString* Parms = reinterpret_cast<const FString*>(Stack.Locals);
    GSpecials.push_back(std::string(*Parms[0]) + " " + *Parms[1]);
}

TEST(StatLog, GameInfoNativesNameTheMapAndLogTheGameAndMutatorClasses)
{
    RunInFreshProcess([] {
        FStatLogRun Run;
        RegisterEngineEventNames();
        FScriptBuilder Builder(UObject::GetTransientPackage());
        UClass* Recording = Builder.Class("RecordingStatLog", AStatLog::StaticClass());
        // Taking over the native constructor makes objects of the script class real AStatLog
        // objects, as the cast below requires.
        Recording->ClassConstructor = AStatLog::StaticClass()->ClassConstructor;
        UFunction* Event = Builder.Function(Recording, "LogGameSpecial");
        Builder.Parm<UStrProperty>(Event, "Identifier");
        Builder.Parm<UStrProperty>(Event, "Value");
        Builder.Finish(Event, FScriptAssembler().Return().Nothing());
        // The native recorder replaces the empty script body, so an event sent to the log ends up
        // in GSpecials.
        Event->Func = RecordSpecial;
        Builder.LinkClass(Recording);
        auto* Log = static_cast<AStatLog*>(KeepForTest(Builder.Object(Recording, "Log", false)));
        auto* Info = MakeFixtureObject<ALevelInfo>("Info");
        Info->bPlayBegun = 1;
        Log->Level = Info;

        // The log has no XLevel yet, and the map name must then come back empty.
        FString Map;
        Run.Call(Log, "intAStatLogexecGetMapFileName", {}, &Map);
        EXPECT_STREQ(*Map, "") << "no level";
        auto* Level = MakeFixtureObject<ULevel>("Level");
        Level->URL.Map = "Deck.vxm";
        Log->XLevel = Level;
        Run.Call(Log, "intAStatLogexecGetMapFileName", {}, &Map);
        EXPECT_STREQ(*Map, "Deck.vxm");

        GSpecials.clear();
        Run.Call(Log, "intAStatLogexecInitialCheck", FScriptAssembler().ObjectConst(MakeFixtureObject<AGameInfo>("Game")));
        Run.Call(Log, "intAStatLogexecLogMutator", FScriptAssembler().ObjectConst(MakeFixtureObject<AMutator>("Mutator")));
        // A null mutator is accepted and logs nothing, which is why only two entries are expected.
        Run.Call(Log, "intAStatLogexecLogMutator", FScriptAssembler().NoObject());
        // Each entry is the identifier, a space and the value; the value itself is "Class"
        // followed by the full class name, as in "Class Engine.GameInfo".
        EXPECT_EQ(GSpecials, (std::vector<std::string>{"GameClass Class Engine.GameInfo", "GameMutator Class Engine.Mutator"}));
    });
}
}
