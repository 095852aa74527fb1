// Script data for compiled-in classes, built from their schemas as a script compiler would
// build it from their declarations: structures, properties in declaration order, functions,
// the layout (where the linker's check against the native layout runs) and defaults.
//
// The packages of the fixture tool are written from these objects; their classes are the
// registered class objects themselves, so each package keeps native code and script data in
// step by construction.
#pragma once

#include "ScriptAssembler.h"
#include "VoClassSchema.h"
#include "VoEngineClasses.h"

class FFixtureScript
{
public:
    explicit FFixtureScript(UObject* Package) : Builder(Package) {}

    // A script structure of Owner from a native struct's schema, laid out and checked against
    // the struct's size and member offsets (the linker does not check structures itself).
    UStruct* Struct(UClass* Owner, const char* Name, const FClassSchema& Schema);
    // The properties of the schema appended to Outer's fields, in order.
    void Properties(UStruct* Outer, const FClassSchema& Schema);
    UProperty* Property(UStruct* Outer, const FPropertySchema& Schema);
    // A compiled-in class with its schema's properties and the functions of the list that it
    // owns, linked: the layout check runs. Properties that the class's static constructor
    // declared already are kept, in the list's order.
    UClass* Class(const FClassSchema& Schema, const FFunctionSchema* Functions, int32_t FunctionCount);
    // A function of the class, with its parameters, bound (natives) or with an empty body.
    UFunction* Function(const FFunctionSchema& Schema);
    // Lays the class out and gives it zeroed defaults (its functions are finished already).
    void Link(UClass* Class) { Builder.LinkClass(Class); }
    // An actor's state whose code starts at Begin, ended here with its label table, and the
    // class's SetInitialState, which enters it; the class is linked after.
    UState* InitialStateCode(UClass* Class, const char* StateName, FScriptAssembler& Code,
                             FScriptAssembler::FLabel Begin, uint32_t StateFlags = 0);
    // A state of the class whose code starts at Begin, ended here with its label table.
    UState* StateCode(UClass* Class, const char* StateName, FScriptAssembler& Code, FScriptAssembler::FLabel Begin,
                      uint32_t StateFlags = 0);

    FScriptBuilder Builder;

private:
    // A native's parameters and return value as a game's package declares them, from the
    // signature its module registers.
    void NativeParameters(UFunction* Native, const FFunctionSchema& Schema);
    void ClassProperties(UClass* Class, const FClassSchema& Schema);
    static int32_t SettingBytes(UClass* Class);
    UProperty* Inner(UProperty* Array, EScriptKind Kind, const char* TypeName);
    void Describe(UProperty* Property, EScriptKind Kind, const char* TypeName);
    static UStruct* StructNamed(const char* Name);
};

// ForEach <Native>(<Parms>) <Body>, the loop's tokens around the parameters and body.
template<class FParms, class FBody>
void EmitForEach(FScriptAssembler& Code, int32_t Native, FParms Parms, FBody Body)
{
    const FScriptAssembler::FLabel End = Code.NewLabel();
    Code.Op(EX_Iterator).Native(Native);
    Parms();
    Code.EndParms().WordOf(End);
    Body();
    Code.Op(EX_ForEachNext).Mark(End).Op(EX_ForEachExit);
}

// The classes whose objects a package saves: compiled-in class objects carry RF_NeverSaved,
// which the fixture takes off them and everything inside them.
void MakeSaveable(UObject* Object);

// The script structures of package Core that the engine's properties use: Vector, Rotator,
// Plane, Coords, Color, Scale, Box and Sphere of class Object.
void BuildCoreStructs(FFixtureScript& Script);
// Class Object's own properties: the header of every object (ObjectInternal, Outer,
// ObjectFlags, Name, Class), native and never serialised.
void BuildObjectProperties(FFixtureScript& Script);

// The replication condition "Role <Compare> ROLE_Authority" appended to Class's script, as a
// script compiler writes it (the byte widened to an int); gives its offset.
uint16_t AppendRoleCondition(UClass* Class, int32_t Compare);
