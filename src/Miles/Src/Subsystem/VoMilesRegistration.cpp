// The Miles package's class and the audio settings it declares.
#include <cstddef>

#include "VoClassRegistration.h"
#include "VoMilesAudioSubsystem.h"
#include "VoNativeEnum.h"
#include "VoProp.h"

// Writable, as every record points at this one text.
char GMilesPackage[] = "Miles";

VO_IMPLEMENT_CLASS(GMilesPackage, UMilesAudioSubsystem, UAudioSubsystem, CLASS_Config, UObject, System, Own)

namespace
{
constexpr const char* AUDIO = "Audio";
// StaticConstructor writes this into the default object; ClampSettings later holds Channels
// between 4 and MAX_VOICES, so a new default should stay in that range.
constexpr int32_t DEFAULT_CHANNELS = 16;

// Returns the new property so that the caller can fill in fields of its own type, as OutputRate
// does with Enum. T has to fit the member found at Offset, because nothing here compares the two:
// the one-byte volumes go with UByteProperty, Channels with UIntProperty.
template<class T> T* DeclareAudioSetting(UClass* Class, const char* Name, size_t Offset)
{
    return DeclareCppProperty<T>(Class, FName(Name), static_cast<int32_t>(Offset), AUDIO, CPF_Config);
}
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Each declaration joins the head of the class's fields: the last setting is declared first.
// A bool's word holds it at bit 0, which linking the class gives it.
void UMilesAudioSubsystem::StaticConstructor(UObject* DefaultObject)
{
    using S = UMilesAudioSubsystem;
    UClass* Class = DefaultObject->GetClass();
    // Declared without names because the providers are known only at run time. ListProviders fills
    // it, and ProviderEnum looks it up by this same text, so both strings must change together.
    appDeclareNativeEnum(Class, "ThreeDAudioProviders", {});
    // The position of a name is the value stored in OutputRate: 0 is 11025Hz and 1 is 22050Hz.
    // ClampSettings limits the setting to 1, so a third rate would also need that limit raised.
    UEnum* OutputRates = appDeclareNativeEnum(Class, "OutputRates", {"11025Hz", "22050Hz"});
    DeclareAudioSetting<UFloatProperty>(Class, "DopplerSpeed", offsetof(S, DopplerSpeed));
    DeclareAudioSetting<UBoolProperty>(Class, "Use3DHardware", offsetof(S, Use3DHardware));
    DeclareAudioSetting<UFloatProperty>(Class, "AmbientFactor", offsetof(S, AmbientFactor));
    DeclareAudioSetting<UBoolProperty>(Class, "LowSoundQuality", offsetof(S, LowSoundQuality));
    DeclareAudioSetting<UByteProperty>(Class, "SpeechVolume", offsetof(S, SpeechVolume));
    DeclareAudioSetting<UBoolProperty>(Class, "ReverseStereo", offsetof(S, ReverseStereo));
    DeclareAudioSetting<UByteProperty>(Class, "SFXVolume", offsetof(S, SFXVolume));
    DeclareAudioSetting<UBoolProperty>(Class, "UseStereo", offsetof(S, UseStereo));
    DeclareAudioSetting<UByteProperty>(Class, "MusicVolume", offsetof(S, MusicVolume));
    DeclareAudioSetting<UBoolProperty>(Class, "UseSurround", offsetof(S, UseSurround));
    DeclareAudioSetting<UByteProperty>(Class, "MasterVolume", offsetof(S, MasterVolume));
    DeclareAudioSetting<UBoolProperty>(Class, "UseFilter", offsetof(S, UseFilter));
    DeclareAudioSetting<UIntProperty>(Class, "Channels", offsetof(S, Channels));
    DeclareAudioSetting<UBoolProperty>(Class, "UseADPCM", offsetof(S, UseADPCM));
    // The returned property is tied to the enum made above, which is why the enum has to be
    // declared before this setting.
    DeclareAudioSetting<UByteProperty>(Class, "OutputRate", offsetof(S, OutputRate))->Enum = OutputRates;
    DeclareAudioSetting<UBoolProperty>(Class, "UseReverb", offsetof(S, UseReverb));
    DeclareAudioSetting<UIntProperty>(Class, "Latency", offsetof(S, Latency));
    DeclareAudioSetting<UBoolProperty>(Class, "CenterAudioAroundPlayer", offsetof(S, CenterAudioAroundPlayer));
    // Uses the same offset as the Channels property, so the default lands in the very field that
    // the property describes.
    DefaultValueAt<int32_t>(DefaultObject, offsetof(S, Channels)) = DEFAULT_CHANNELS;
}
#pragma GCC diagnostic pop
