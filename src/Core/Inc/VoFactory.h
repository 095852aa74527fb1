// Factories: objects that make objects from files, or from nothing.
//
// `UFactory::ImportObjectFromFile` is the one import entry point: with no factory given it
// tries, lowest AutoPriority first, a fresh factory of every class whose default object
// supports exactly the wanted class (a negative AutoPriority keeps a factory out of that
// choice). A factory reads text files (bText), files of bytes, or makes objects without a
// file (bCreateNew). The factories it made live for that one call.
#pragma once

#include "VoClass.h"

inline constexpr uint32_t FACTORY_CreateNew = 0x1; // bCreateNew: makes objects without a file
inline constexpr uint32_t FACTORY_Text = 0x8;      // bText: reads text files, else files of bytes

class UFactory : public UObject
{
    DECLARE_CLASS(UFactory, UObject)

public:
    UFactory() {}

    // Adds the Formats property to the class (its static constructor).
    static void StaticConstructor(UObject* DefaultObject);

    void Serialize(FArchive& Ar) override;

    // Buffer points at the text (zero-terminated at BufferEnd); the new object or null.
    virtual UObject* FactoryCreateText(UClass* Class, UObject* InParent, FName Name, uint32_t Flags, UObject* Context,
                                       const char* Type, const char*& Buffer, const char* BufferEnd,
                                       FFeedbackContext* Warn);
    // BufferEnd points one past the file's last byte, where a 0 byte has been appended.
    virtual UObject* FactoryCreateBinary(UClass* Class, UObject* InParent, FName Name, uint32_t Flags,
                                         UObject* Context, const char* Type, const uint8_t*& Buffer,
                                         const uint8_t* BufferEnd, FFeedbackContext* Warn);
    virtual UObject* FactoryCreateNew(UClass* Class, UObject* InParent, FName Name, uint32_t Flags, UObject* Context,
                                      FFeedbackContext* Warn);

    // Sets the factory's own properties (not UObject's) from "Name=Value" pairs.
    void ParseParms(const char* Parms);

    // Makes an object of Class from a file (or from nothing, for an empty Filename) through
    // InFactory or a factory chosen as above; null after "NoFindImport" on Warn.
    static UObject* ImportObjectFromFile(UClass* Class, UObject* InOuter, FName Name, uint32_t Flags,
                                         const char* Filename, UObject* Context, UFactory* InFactory,
                                         const char* Parms, FFeedbackContext* Warn);

    UClass* SupportedClass;   // the class of objects the factory makes
    UClass* ContextClass;     // kept alive for the collector, not otherwise read
    FString Description;      // not read by this system
    FString InContextCommand; // not read by this system
    FString OutContextCommand; // not read by this system
    // A script value: in a union, so that the constructor leaves what AllocateObject copied.
    union { TArray<FString> Formats; }; // "extension;description"
    uint32_t FactoryFlags;    // FACTORY_CreateNew, FACTORY_Text
    int32_t AutoPriority;     // ascending; negative: never chosen automatically
};

// Turns text files into text buffers.
class UTextBufferFactory : public UFactory
{
    DECLARE_CLASS(UTextBufferFactory, UFactory)

public:
    UTextBufferFactory() {}

    // Makes its default object a factory of text buffers from "txt" files.
    static void StaticConstructor(UObject* DefaultObject);

    UObject* FactoryCreateText(UClass* Class, UObject* InParent, FName Name, uint32_t Flags, UObject* Context,
                               const char* Type, const char*& Buffer, const char* BufferEnd,
                               FFeedbackContext* Warn) override;
};

// The compiled-in "Formats" property of factories and exporters: an array of strings at
// Offset in the class's objects.
void DeclareFormatsProperty(UClass* Class, int32_t Offset);
