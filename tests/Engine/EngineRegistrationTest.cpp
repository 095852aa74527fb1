// What the object system does with the Engine package's registrations: binding classes and
// natives by their export records, refusing abstract classes, marking the objects of classes
// whose objects are never saved, and reporting a reused native number at its tick.
#include <gtest/gtest.h>

#include <string>

#include "ObjectSystemRunSupport.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoEngineNatives.h"
#include "VoPackage.h"
#include "VoResourceClasses.h"

namespace
{
// A native class of package Engine that has no export record.
UClass* ClassWithoutRecord()
{
    UPackage* Engine = UObject::FindOrCreatePackage(nullptr, GEnginePackage);
    auto* Class = static_cast<UClass*>(
        UObject::ConstructObject(UClass::StaticClass(), Engine, FName("Phantom"), RF_Native, nullptr, GError));
    Class->SuperField = AActor::StaticClass();
    return Class;
}

// A native function of Actor without a number whose symbol no record carries.
UFunction* NativeWithoutRecord()
{
    auto* Function = static_cast<UFunction*>(UObject::ConstructObject(
        UFunction::StaticClass(), AActor::StaticClass(), FName("PhantomNative"), 0, nullptr, GError));
    Function->FunctionFlags = FUNC_Native;
    return Function;
}

// The one lower-case class name, a game class with its underscore, the one class within
// another and the one class configured by the user ini.
TEST(EngineRegistration, TheExceptionalClassesKeepTheirRecords)
{
    RunInFreshProcess([] {
        FObjectSystemRun Run;
        UObject::InitObjectSubsystem();
        UPackage* Engine = UObject::FindOrCreatePackage(nullptr, GEnginePackage);
        for (const char* Symbol : {"autoclassAlocationid", "autoclassAZETH_Pawn", "autoclassUServerCommandlet",
                                   "autoclassUPackageMapLevel"})
            EXPECT_NE(FindNativeExport(Engine, Symbol, 0), nullptr) << Symbol;
        EXPECT_EQ(UViewport::StaticClass()->ClassWithin, UClient::StaticClass());
        EXPECT_STREQ(*UInput::StaticClass()->ClassConfigName, "User");
        EXPECT_STREQ(*UGameEngine::StaticClass()->ClassConfigName, "System");
    });
}

TEST(EngineRegistration, AClassWithoutItsRecordCannotBind)
{
    RunInFreshProcess([] {
        FObjectSystemRun Run;
        UObject::InitObjectSubsystem();
        EXPECT_EQ(FatalErrorOf([] { ClassWithoutRecord()->Bind(); }), "Can't bind to native class Engine.Phantom");
    });
}

TEST(EngineRegistration, WithNobindANativeWithoutItsRecordStaysUnbound)
{
    RunInFreshProcess([] {
        FObjectSystemRun Run("", "Tarvex -nobind");
        UObject::InitObjectSubsystem();
        UFunction* Function = NativeWithoutRecord();
        EXPECT_EQ(FatalErrorOf([&] { Function->Bind(); }), "");
        EXPECT_EQ(Function->Func, nullptr);
    });
}

TEST(EngineRegistration, AbstractClassesAreRefusedAndNeverSavedClassesMarkTheirObjects)
{
    RunInFreshProcess([] {
        FObjectSystemRun Run;
        UObject::InitObjectSubsystem();
        for (UClass* Abstract : {UEngine::StaticClass(), UViewport::StaticClass(), URenderDevice::StaticClass()})
        {
            const std::string Error = FatalErrorOf([&] {
                UObject::ConstructObject(Abstract, UObject::GetTransientPackage(), FName("Refused"), 0, nullptr,
                                         GError);
            });
            EXPECT_NE(Error, "") << Abstract->GetName(); // the localised "Abstract" error
            EXPECT_EQ(UObject::FindObject(Abstract, OUTER_ANY, "Refused"), nullptr) << Abstract->GetName();
        }
        UObject* Canvas = UObject::ConstructObject(UCanvas::StaticClass(), UObject::GetTransientPackage(),
                                                   FName("Canvas"), 0, nullptr, GError);
        EXPECT_EQ(Canvas->GetFlags() & RF_NeverSaved, RF_NeverSaved);
        UObject* Primitive = UObject::ConstructObject(UPrimitive::StaticClass(), UObject::GetTransientPackage(),
                                                      FName("Primitive"), 0, nullptr, GError);
        EXPECT_EQ(Primitive->GetFlags() & RF_NeverSaved, 0u);
    });
}

TEST(EngineRegistration, AReusedNativeNumberIsFatalAtTheTickNotAtRegistration)
{
    RunInFreshProcess([] {
        FObjectSystemRun Run;
        UObject::InitObjectSubsystem();
        EXPECT_EQ(FatalErrorOf([] { UObject::ObjectSubsystemTick(); }), "");
        EXPECT_EQ(FatalErrorOf([] { RegisterNativeNumber(ENGINE_NATIVE_AActor_MoveSmooth, &UndefinedNative); }), "");
        EXPECT_EQ(FatalErrorOf([] { UObject::ObjectSubsystemTick(); }), "Duplicate native registered: 3969");
    });
}
}
