// Lip sync: while a sound with phoneme words plays, the phoneme boundaries the frame crossed
// become mouth shapes of the speaking actor: in the game through its script event
// "Y3DSpeechEvent", in the editor by holding the mesh's "phonemes" animation on the shape's frame.
#include <cstring>

#include "CoreGlobals.h"
#include "VoMilesAudioSubsystem.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"
#include "Y3DMeshStateObject.h"

namespace
{
constexpr uint16_t CLOSED_MOUTH = 32;
constexpr const char* EDITOR_GROUP = "skm";
constexpr const char* PHONEME_ANIMATION = "phonemes";
constexpr float EDITOR_PIVOT_DROP = 40.f;
constexpr float SECONDS_PER_SHAPE = 0.033f;
constexpr int32_t HOLD_PLAY_MODE = Y3DPLAY_TweenThenHold;
constexpr float EDITOR_TWEEN = 0.1f;

struct FShapeCode
{
    uint16_t Code;
    FMouthShape Shape;
};

// Codes above 0x7F are the Unicode code points of phonetic letters.
constexpr FShapeCode SHAPES[] = {
    {32, {0, 1.f}},     {0x65, {1, 1.f}},  {0x25A, {1, 1.f}},  {0x25B, {1, 1.f}},  {0x69, {1, 0.2f}},
    {0x26A, {1, 0.2f}}, {0xE6, {1, 0.8f}}, {0x251, {1, 0.8f}}, {0x254, {1, 0.8f}}, {0x259, {1, 0.8f}},
    {0x28C, {1, 0.8f}}, {0x75, {2, 1.f}},  {0x77, {2, 1.f}},   {0x28A, {2, 1.f}},  {0x62, {3, 1.f}},
    {0x6D, {3, 1.f}},   {0x70, {3, 1.f}},  {0x66, {4, 1.f}},   {0x76, {4, 1.f}},   {0x73, {5, 1.f}},
    {0x7A, {5, 1.f}},   {0xF0, {5, 1.f}},  {0x283, {5, 1.f}},  {0x292, {5, 1.f}},  {0x2A4, {5, 1.f}},
    {0x2A7, {5, 1.f}},  {0x3B8, {5, 1.f}}, {0x64, {6, 1.f}},   {0x67, {6, 1.f}},   {0x68, {6, 1.f}},
    {0x6A, {6, 1.f}},   {0x6B, {6, 1.f}},  {0x6C, {6, 1.f}},   {0x6E, {6, 1.f}},   {0x74, {6, 1.f}},
    {0x14B, {6, 1.f}},  {0x26B, {6, 1.f}}, {0x279, {6, 1.f}},  {0x27E, {6, 1.f}},  {0x6F, {7, 1.f}},
};

bool Within(float Time, float From, float To)
{
    return Time >= From && Time < To;
}

// Whether the next word's first phoneme begins where this word ends, so the mouth stays open.
bool RunsOn(const Y3DTARRAY<FPhonemeWord>& Words, int32_t Index)
{
    if (Index + 1 >= Words.Count)
        return false;
    const FPhonemeWord& Next = Words[Index + 1];
    return Next.Phonemes.Count > 0 && Next.Phonemes[0].Time == Words[Index].End;
}

// The group state named "skm" past the mesh's own groups, added (with the actor's pivot
// lowered to fit the pose) when there is none.
Y3DANIMGROUPSTATE& EditorGroup(AActor* Actor, UY3DMESHSTATE& State)
{
    for (int32_t i = State.Mesh->Groups.Count; i < State.GroupStates.Count; i++)
    {
        if (std::strcmp(State.GroupStates[i].GroupName.Text, EDITOR_GROUP) == 0)
            return State.GroupStates[i];
    }
    Y3DANIMGROUPSTATE Added;
    Added.GroupName = EDITOR_GROUP;
    Actor->PrePivot.Z -= EDITOR_PIVOT_DROP;
    return State.GroupStates[State.GroupStates.Add(Added)];
}

// The editor has no script running: the mouth is posed on the shape's frame directly.
void PoseMouth(AActor* Actor, int32_t Shape)
{
    UY3DMESHSTATE* State = Actor->Y3DOurMeshState;
    if (!State || !State->Mesh)
        return;
    Y3DANIMGROUPSTATE& Group = EditorGroup(Actor, *State);
    const int32_t Anim = State->Mesh->FindAnimInfo(Y3DSTRING(PHONEME_ANIMATION));
    if (Anim < 0)
        return;
    Group.AnimName = State->Mesh->AnimInfos[Anim].Name;
    Group.AnimIndex = Anim;
    Group.AnimSource = 0;
    Group.PrevTime = Group.Time;
    Group.PrevWeight = Group.Weight;
    Group.Time = Shape * SECONDS_PER_SHAPE;
    Group.AnimType = Y3DANIM_Skin;
    Group.PlayMode = HOLD_PLAY_MODE;
    Group.TweenLength = EDITOR_TWEEN;
    Group.Weight = 1.f;
    Group.TweenTime = 0.f;
}
}

bool MouthShapeOf(uint16_t Code, FMouthShape& Shape)
{
    for (const FShapeCode& Entry : SHAPES)
    {
        if (Entry.Code == Code)
        {
            Shape = Entry.Shape;
            return true;
        }
    }
    return false;
}

bool FindPhonemeCode(const Y3DTARRAY<FPhonemeWord>& Words, float Previous, float Now, uint16_t& Code)
{
    for (int32_t i = 0; i < Words.Count; i++)
    {
        const FPhonemeWord& Word = Words[i];
        if (Within(Word.End, Previous, Now) && !RunsOn(Words, i))
        {
            Code = CLOSED_MOUTH;
            return true;
        }
        if (!Within(Previous, Word.Start, Word.End) && !Within(Now, Word.Start, Word.End))
            continue;
        for (int32_t j = 0; j < Word.Phonemes.Count; j++)
        {
            if (Within(Word.Phonemes[j].Time, Previous, Now))
            {
                Code = Word.Phonemes[j].Code;
                return true;
            }
        }
    }
    return false;
}

void UMilesAudioSubsystem::UpdateLipSync(FPlayingChannel& Channel)
{
    const double Now = Viewport->Actor->Level->TimeSeconds;
    uint16_t Code = 0;
    FMouthShape Shape;
    if (FindPhonemeCode(Channel.Sound->PhonemeWords, static_cast<float>(LastTime - Channel.StartTime),
                        static_cast<float>(Now - Channel.StartTime), Code) &&
        MouthShapeOf(Code, Shape))
        DeliverMouthShape(Channel.Actor, Shape);
}

void UMilesAudioSubsystem::CloseMouth(FPlayingChannel& Channel)
{
    DeliverMouthShape(Channel.Actor, FMouthShape{0, 0.f});
}

void UMilesAudioSubsystem::DeliverMouthShape(AActor* Actor, const FMouthShape& Shape)
{
    if (!Actor || Actor->bDeleteMe)
        return;
    if (GIsEditor)
        return PoseMouth(Actor, Shape.Shape);
    FY3DSpeechEventParms Parms{Shape.Shape, Shape.Weight};
    Actor->CallEvent(Actor->FindFunctionOrFail(FName(NAME_Y3DSpeechEvent)), &Parms);
}
