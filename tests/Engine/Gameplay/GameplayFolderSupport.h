// The game folder of the documents', saved-game list's and localisation tests: a copy of the
// fixture game with Engine.u and TestGame.u loaded, its System folder current (the game's
// paths begin "..\"), an "int" and a "Save" folder beside it, and the Core marked as started,
// so that localisation reads the files instead of answering with its keys. Natives are called
// as compiled script calls them, by their number. Used inside RunInFreshProcess.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../FixtureGameSupport.h"
#include "CoreGlobals.h"
#include "FileTestSupport.h"
#include "ScriptAssembler.h"
#include "VoEngineNatives.h"
#include "VoTestRecorderClasses.h"

class FGameplayFolder
{
public:
    FGameplayFolder()
    {
        GIsStarted = 1;
        EXPECT_EQ(Game.Load("Engine"), "");
        EXPECT_EQ(Game.Load("TestGame"), "");
        std::filesystem::current_path(Game.System());
        std::filesystem::create_directories(Int());
        std::filesystem::create_directories(Save());
        GTestEvents.Reset();
    }

    std::filesystem::path Int() const { return Game.System() / ".." / "int"; }
    std::filesystem::path Save() const { return Game.System() / ".." / "Save"; }

    // A file of the int folder.
    void WriteInt(const std::string& Name, const std::string& Text) const { WriteFileBytes(Int() / Name, Text); }

    FFixtureGame Game{"Game"};
};

// Runs natives as compiled script calls them, by number (above 255 through the extended-call
// token), from the code of one script function.
class FNumberedNatives
{
public:
    FNumberedNatives()
    {
        UClass* Host = Builder.Class("NumberedNativeCaller");
        Function = Builder.Function(Host, "Run");
        Builder.Finish(Function, FScriptAssembler());
        Builder.LinkClass(Host);
    }

    // Native Number on Object, its arguments written by Arguments.
    template<class FArguments> void Run(UObject* Object, int32_t Number, FArguments Arguments)
    {
        FScriptAssembler Code;
        Code.Native(Number);
        Arguments(Code);
        Code.EndParms().Nothing().InstallInto(Function);
        FFrame Stack(Object, Function, Function->Script.GetData(), nullptr);
        Stack.Step(Object, nullptr);
        EXPECT_EQ(Stack.Code, Function->Script.GetData() + Function->Script.Num() - 1)
            << "the native reads all its arguments";
    }

private:
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    UFunction* Function = nullptr;
};

// Each recorded event as "Event" followed by its parameters, strings first, in order of
// declaration within each kind ("DefineImage pic 2 1", "DrawLoadGameFile 1 Mission One 1:02.05").
inline std::vector<std::string> RecordedEventTexts()
{
    std::vector<std::string> Result;
    for (const FRecordedEvent& Record : GTestEvents.Records)
    {
        std::string Text = *Record.Event;
        const std::string Name = *Record.Event;
        if (Name == "SetFontSize")
            Text += " " + std::to_string(Record.Parm<int32_t>("Size"));
        if (Name == "DrawLoadGameFile")
            Text += " " + std::to_string(Record.Parm<int32_t>("FileID"));
        for (const std::string& Each : Record.Texts)
            Text += " " + Each;
        if (Name == "DefineImage")
            Text += " " + std::to_string(Record.Parm<uint8_t>("Justify")) + " " +
                    std::to_string(Record.Parm<uint8_t>("Style"));
        Result.push_back(Text);
    }
    return Result;
}

// The lines a shell command printed.
inline std::vector<std::string> CommandLines(const std::string& Command)
{
    std::vector<std::string> Lines;
    std::FILE* Pipe = popen(Command.c_str(), "r");
    if (!Pipe)
        return Lines;
    char Line[1024];
    while (std::fgets(Line, sizeof(Line), Pipe))
    {
        std::string Text(Line);
        while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r'))
            Text.pop_back();
        Lines.push_back(Text);
    }
    pclose(Pipe);
    return Lines;
}
