// What the object system's tests share: the object system brought up once per process,
// devices that keep what they are given, classes made at run time for the tests' own C++
// records, and an archive that keeps its bytes in memory.
//
// The object system has no shutdown that could be undone: its compiled-in objects register
// once per process and stay. Between tests it is switched off again, with the name table
// when a test started that (the names registration added are put back when the table
// starts again), and the objects a test made are destroyed when it ends.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "Object/VoObjPrivate.h"
#include "VoClass.h"
#include "VoPackage.h"
#include "VoProp.h"

// Fatal errors unwind with their text, as the real error device unwinds to main.
class FThrowingErrorDevice : public FOutputDeviceError
{
public:
    void Serialize(const char* V, FName) override { throw std::string(V); }
    void HandleError() override {}
};

// Registers the compiled-in objects and makes the transient package, once per process; later
// calls put the names that registration added back into a restarted name table. The name
// table must be up and GObjInitialized set.
void RegisterObjectsOnce();

// The text of the fatal error that Call raises, or "" when it raises none.
std::string FatalErrorOf(const std::function<void()>& Call);

// How a refusal of code that a test or tool built is reported: a failure of the running test
// in the test programs (ObjectTestSupport.cpp sets it), a fatal error in a tool that builds
// fixture packages, which must never write code that a load refuses.
inline void (*GReportRefusedBytecode)(const std::string& Refusal) = nullptr;

// What a test makes through its fixtures, it holds in native variables, where the collector
// of a stress build (TARVEX_GC_STRESS) cannot see it: there such an object is rooted, and the
// fixture's TearDown lets it go again. Other builds make no roots.
template<class T> T* KeepForTest(T* Object)
{
    if (GGarbageStress)
    {
        if (Object)
            UObject::AddRootObject(Object);
    }
    return Object;
}

// The fixture of tests that make objects, drop them and collect when they choose. A stress
// build collects at every construction, before such a test has its objects in place, so they
// run in other builds; the stress build's own collections are tested by GarbageStress.
class FCollectsWhenItChooses : public testing::Test
{
protected:
    void SetUp() override
    {
        if (GGarbageStress)
            GTEST_SKIP() << "a stress build collects at every construction";
    }
};

// Bytes written, then read back from the start. Object references and names travel as the
// pointer and the name index themselves: the objects stay in memory between the two.
class FObjectArchive : public FArchive
{
public:
    explicit FObjectArchive(int32_t Version = 73);

    void Serialize(void* V, int32_t Length) override;
    FArchive& operator<<(UObject*& Object) override;
    FArchive& operator<<(FName& Name) override;
    int32_t Tell() override { return static_cast<int32_t>(Position); }
    int32_t TotalSize() override { return static_cast<int32_t>(Bytes.size()); }

    void StartLoading();

    std::vector<uint8_t> Bytes;

private:
    size_t Position = 0;
};

class FObjectTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A class of the test package for records of a C++ class of the test, with the given
    // super class (UObject's class when null).
    UClass* MakeClass(const char* Name, FClassConstructor Constructor, int32_t Size, UClass* Super = nullptr,
                      uint32_t ClassFlags = 0);
    // An object of the class in the outer (the test package when null), constructed.
    UObject* Make(UClass* Class, const char* Name, UObject* Outer = nullptr);

    FKeepingDevice Log;
    FKeepingDevice Null;
    FThrowingErrorDevice Error;
    UPackage* TestPackage = nullptr;

private:
    FOutputDevice* SavedLog = GLog;
    FOutputDevice* SavedNull = GNull;
    FOutputDeviceError* SavedError = GError;
    const bool NameTableWasUp = FName::GetInitialized();
    const int32_t ObjectSystemWasUp = GObjInitialized;
    std::vector<UObject*> ObjectsBefore;
};
