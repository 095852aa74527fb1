// Commandlets: objects that perform one task with a parameter text and return an integer
// (the dedicated server's loop, the master and update servers).
//
// The class Core.Commandlet declares its properties in script; compiled code only keeps
// their layout. Its operation `Main` joins the two halves: a compiled subclass overrides it
// with its task, and the base version hands the call to the script event "Main". Script that
// calls the native Main reaches the virtual `Main`, so a compiled task runs from either side.
// Main thread only.
#pragma once

#include "VoObjBas.h"
#include "VoTemplate.h"

class UCommandlet : public UObject
{
public:
    using Super = UObject;
    static UClass* StaticClass();

    // Leaves every field as AllocateObject wrote it: the values are the script class's.
    UCommandlet() {}
    // Routes Destroy, then frees the 36 strings.
    ~UCommandlet() noexcept(false) override;

    // The task. The base version calls the script event "Main"; with script disabled it
    // does nothing and returns 0.
    virtual int32_t Main(const char* Parms);

    // The native "Main" of class Commandlet: one string parameter, the virtual Main's result.
    void execMain(FFrame& Stack, void* Result);
    // Calls the script event "Main" with Parms; a class without one is a fatal error.
    int32_t CallMain(const char* Parms);

    static constexpr int32_t HELP_PARM_COUNT = 16;

    // Fields declared by the script class, in its order. In unions so that the constructor
    // leaves them alone; the destructor ends their lives.
    union
    {
        FString HelpTexts[4];
    };
    union
    {
        FString HelpParms[HELP_PARM_COUNT];
    };
    union
    {
        FString HelpDescriptions[HELP_PARM_COUNT];
    };
    uint32_t Switches; // bits 0x01 to 0x10 are set by the classes' defaults
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
VO_ASSERT_OFFSET(UCommandlet, HelpTexts, 72);
VO_ASSERT_OFFSET(UCommandlet, HelpParms, 136);
VO_ASSERT_OFFSET(UCommandlet, HelpDescriptions, 392);
VO_ASSERT_OFFSET(UCommandlet, Switches, 648);
#pragma GCC diagnostic pop
