// The script of a server's change of level that keeps its players (VoServerTravel.h).
#include "VoServerTravel.h"
#include "VoSampleScript.h"

#include "CoreGlobals.h"
#include "VoEngineNatives.h"
#include "VoGameEngineEvents.h"
#include "VoInfoClasses.h"
#include "VoNetClasses.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

namespace
{
UFunction* FunctionNamed(UClass* Class, const char* Name)
{
    auto* Found = static_cast<UFunction*>(UObject::FindObject(UFunction::StaticClass(), Class, Name));
    if (!Found)
        GError->Logf("%s has no function %s", Class->GetName(), Name);
    return Found;
}

// <Object>.<Member>, as an expression or a place to write; Object is written by Outer.
template<class TOuter> void EmitMember(FScriptAssembler& Code, TOuter Outer, UProperty* Member)
{
    Code.Context();
    Outer();
    const FScriptAssembler::FSkip Skip = Code.ContextMember(static_cast<uint8_t>(Member->ElementSize));
    Code.Instance(Member).EndSkip(Skip);
}

// replication { reliable if (Role == ROLE_Authority) ClientTravel; }
// A server's travel of a remote player runs on that player's client, where its viewport is.
// The client calls the native as an event with the parameters received, which it reads as a
// compiler's code for a native has it read them: one NativeParm a parameter.
void ReplicateClientTravel()
{
    UClass* Player = APlayerPawn::StaticClass();
    UFunction* Travel = FunctionNamed(Player, "ClientTravel");
    Travel->FunctionFlags |= FUNC_Net | FUNC_NetReliable;
    Travel->RepOffset = AppendRoleCondition(Player, OBJECT_NATIVE_EqualEqual_IntInt);
    FScriptAssembler Code;
    for (UField* Field = Travel->Children; Field; Field = Field->Next)
    {
        if (auto* Parm = Cast<UProperty>(Field); Parm && (Parm->PropertyFlags & CPF_Parm))
            Code.Op(EX_NativeParm).Object(Parm);
    }
    // Ended as every function's code is; the native's finish steps over the return's token.
    Code.Return().Nothing();
    Code.InstallInto(Travel);
}

// if (NetConnection(<Pawn>.Player) != None)
//     <Pawn>.ClientTravel(<URL>, TRAVEL_FromBase, <Items>);
// Pawn, URL and Items emit the pawn, the URL and the items flag.
template<class TPawn, class TURL, class TItems>
void EmitSendRemotePlayer(FScriptAssembler& Code, TPawn Pawn, TURL URL, TItems Items)
{
    const FScriptAssembler::FLabel Local = Code.NewLabel();
    Code.JumpIfNot(Local).Native(OBJECT_NATIVE_NotEqual_ObjectObject);
    Code.Op(EX_DynamicCast).Object(UNetConnection::StaticClass());
    EmitMember(Code, Pawn, PropertyNamed(APlayerPawn::StaticClass(), "Player"));
    Code.NoObject().EndParms();
    Code.Context();
    Pawn();
    const FScriptAssembler::FSkip Call = Code.ContextMember(0);
    Code.VirtualFunction(FName("ClientTravel"));
    URL();
    Code.ByteConst(TRAVEL_FromBase);
    Items();
    Code.EndParms().EndSkip(Call);
    Code.Mark(Local);
}

// event ServerTravel(string URL, bool bItems)
// {
//     local PlayerPawn P;
//     if (NextURL != "")
//         return;  // a change is due already
//     NextURL = URL;
//     Log("Level change to " $ URL $ " due");
//     foreach AllActors(class'PlayerPawn', P)
//         if (NetConnection(P.Player) != None)
//             P.ClientTravel(URL, TRAVEL_FromBase, bItems);
// }
// A remote player goes to the new level on the server it plays on (its host and port), and
// logs in again there; the server ignores logins until it has changed level.
void BuildLevelServerTravel(FFixtureScript& Script)
{
    UClass* Info = ALevelInfo::StaticClass();
    UFunction* Event = FunctionNamed(Info, "ServerTravel");
    auto* Each = Script.Builder.Property<UObjectProperty>(Event, "P");
    Each->PropertyClass = APlayerPawn::StaticClass();
    UProperty* URL = PropertyNamed(Event, "URL");
    UProperty* NextURL = PropertyNamed(Info, "NextURL");
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Free = Code.NewLabel();
    Code.JumpIfNot(Free).Native(OBJECT_NATIVE_NotEqual_StringString).Instance(NextURL).StringConst("").EndParms();
    Code.Return().Nothing();
    Code.Mark(Free).Let().Instance(NextURL).Local(URL);
    Code.Native(OBJECT_NATIVE_Log).Native(OBJECT_NATIVE_Concat_StringString);
    Code.Native(OBJECT_NATIVE_Concat_StringString).StringConst("Level change to ").Local(URL).EndParms();
    Code.StringConst(" due").EndParms().EndParms();
    EmitForEach(
        Code, ENGINE_NATIVE_AActor_AllActors,
        [&] { Code.ObjectConst(APlayerPawn::StaticClass()).Local(Each).Nothing(); },
        [&] {
            EmitSendRemotePlayer(
                Code, [&] { Code.Local(Each); }, [&] { Code.Local(URL); },
                [&] { Code.Local(PropertyNamed(Event, "bItems")); });
        });
    Code.Return().Nothing();
    Script.Builder.Finish(Event, Code);
}
}

void BuildServerTravel(FFixtureScript& Script)
{
    ReplicateClientTravel();
    BuildLevelServerTravel(Script);
}

// event Tick(float DeltaSeconds)
// {
//     if (Level.NextURL == "")
//         return;
//     Level.NextSwitchCountdown -= DeltaSeconds;
//     if (Level.NextSwitchCountdown > 0.0)
//         return;
//     ConsoleCommand("START " $ Level.NextURL);
//     Level.NextURL = "";
// }
// The level changes once the level's tick is over (the engine keeps a browse that the level's
// own script asks for until then); should the new map fail to load, the server goes on where it
// is and lets its players back in.
void BuildSwitchCountdown(FFixtureScript& Script, UClass* Game)
{
    UFunction* Tick = Script.Builder.Function(Game, "Tick");
    Script.Properties(Tick, MakeStructSchema<FDeltaEventParms>());
    UProperty* Level = Game->FindPropertyByName("Level");
    UProperty* NextURL = PropertyNamed(ALevelInfo::StaticClass(), "NextURL");
    UProperty* Countdown = PropertyNamed(ALevelInfo::StaticClass(), "NextSwitchCountdown");
    FScriptAssembler Code;
    const auto LevelMember = [&](UProperty* Member) { EmitMember(Code, [&] { Code.Instance(Level); }, Member); };
    const FScriptAssembler::FLabel Done = Code.NewLabel();
    Code.JumpIfNot(Done).Native(OBJECT_NATIVE_NotEqual_StringString);
    LevelMember(NextURL);
    Code.StringConst("").EndParms();
    Code.Native(OBJECT_NATIVE_SubtractEqual_FloatFloat);
    LevelMember(Countdown);
    Code.Local(PropertyNamed(Tick, "DeltaSeconds")).EndParms();
    Code.JumpIfNot(Done).Native(OBJECT_NATIVE_LessEqual_FloatFloat);
    LevelMember(Countdown);
    Code.FloatConst(0.0f).EndParms();
    Code.VirtualFunction(FName("ConsoleCommand")).Native(OBJECT_NATIVE_Concat_StringString).StringConst("START ");
    LevelMember(NextURL);
    Code.EndParms().EndParms();
    Code.Let();
    LevelMember(NextURL);
    Code.StringConst("");
    Code.Mark(Done).Return().Nothing();
    Script.Builder.Finish(Tick, Code);
}

// event PostLogin(Actor Other)
// {
//     local PlayerPawn Joined;
//     local string URL;
//     URL = Level.NextURL;
//     if (URL == "")
//         return;
//     Joined = PlayerPawn(Other);
//     if (Joined != None)
//         <send Joined to URL, without items, as ServerTravel sends a remote player>
// }
// A client welcomed just before the change came due joins during its countdown: the players
// sent along then did not count it, and the change would drop it. The items flag of the
// change is not kept anywhere a join can read it (the server's SERVERTRAVEL asks for none).
void BuildLateJoinTravel(FFixtureScript& Script, UClass* Game)
{
    UFunction* PostLogin = Script.Builder.Function(Game, "PostLogin");
    Script.Properties(PostLogin, MakeStructSchema<FActorEventParms>());
    auto* Joined = Script.Builder.Property<UObjectProperty>(PostLogin, "Joined");
    Joined->PropertyClass = APlayerPawn::StaticClass();
    auto* URL = Script.Builder.Property<UStrProperty>(PostLogin, "URL");
    UProperty* Level = Game->FindPropertyByName("Level");
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Done = Code.NewLabel();
    Code.Let().Local(URL);
    EmitMember(Code, [&] { Code.Instance(Level); }, PropertyNamed(ALevelInfo::StaticClass(), "NextURL"));
    Code.JumpIfNot(Done).Native(OBJECT_NATIVE_NotEqual_StringString).Local(URL).StringConst("").EndParms();
    Code.Let().Local(Joined).Op(EX_DynamicCast).Object(APlayerPawn::StaticClass());
    Code.Local(PropertyNamed(PostLogin, "Other"));
    Code.JumpIfNot(Done).Native(OBJECT_NATIVE_NotEqual_ObjectObject).Local(Joined).NoObject().EndParms();
    EmitSendRemotePlayer(Code, [&] { Code.Local(Joined); }, [&] { Code.Local(URL); }, [&] { Code.False(); });
    Code.Mark(Done).Return().Nothing();
    Script.Builder.Finish(PostLogin, Code);
}

void PrepareServerTravelImports()
{
    for (const char* Name : {"NextURL", "NextSwitchCountdown"})
        ALevelInfo::StaticClass()->FindPropertyByName(Name)->SetFlags(RF_Public);
}
