/*
 * Sends script bytecode through archives one token at a time and checks what arrives: the same
 * length, objects remapped, references seen and cleared, damaged code refused. TransferScript
 * walks a whole script, and the archive given to it decides whether objects become numbers, are
 * looked up again or are only visited. A round trip keeps this order: save, call StartLoading on
 * the same archive, give the target script its length, load. Faults in loaded code are thrown as
 * text, which LoadErrorOf turns into a string.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "Object/VoObjPrivate.h"
#include "ScriptTestSupport.h"

namespace
{
// Objects travel as numbers in a table, as package indices do; loading maps each number to
// the object that stands in its place now.
class FRemapArchive : public FObjectArchive
{
public:
    FArchive& operator<<(UObject*& Object) override
    {
        // -1 stands for a null reference both ways: a null Object skips the search below and is
        // written as -1, and a loaded -1 becomes null again.
        int32_t Number = -1;
        if (IsSaving())
        {
            // Objects are numbered by first appearance, so a second reference to one finds its old
            // number; nothing is pushed twice, so at most one entry matches.
            for (size_t i = 0; i < Saved.size() && Object; i++)
                Number = Saved[i] == Object ? static_cast<int32_t>(i) : Number;
            if (Object && Number < 0)
            {
                Number = static_cast<int32_t>(Saved.size());
                Saved.push_back(Object);
            }
        }
        Serialize(&Number, sizeof(Number));
        if (IsLoading())
            Object = Number >= 0 ? Loaded[Number] : nullptr;
        return *this;
    }

    std::vector<UObject*> Saved;
    // To be filled before loading, with one replacement for each entry of Saved in the same order,
    // because a loaded number indexes it directly.
    std::vector<UObject*> Loaded;
};

// Visits references: records each object and, when asked, clears one.
class FReferenceVisitor : public FArchive
{
public:
    FArchive& operator<<(UObject*& Object) override
    {
        // Recorded before the test below, so a cleared object still shows up in Seen.
        Seen.insert(Object);
        if (Object == Cleared)
            Object = nullptr;
        return *this;
    }

    std::set<UObject*> Seen;
    UObject* Cleared = nullptr;
};

class ScriptPackage : public FScriptTest
{
protected:
    // Transfers the whole script of Struct as UStruct::Serialize does.
    static void TransferScript(UStruct* Struct, FArchive& Ar)
    {
        int32_t iCode = 0;
        while (iCode < Struct->Script.Num())
            Struct->SerializeScriptToken(iCode, Ar);
        // SerializeScriptToken moves iCode on itself; ending beyond the script's length would mean
        // that the last token claimed bytes the script does not have.
        EXPECT_EQ(iCode, Struct->Script.Num());
    }

    // Code with every kind of operand: objects, names, texts, offsets, skips, nested calls.
    static FScriptAssembler Sample(UProperty* Local, UProperty* Member, UFunction* Callee)
    {
        FScriptAssembler A;
        auto Next = A.NewLabel(), End = A.NewLabel();
        A.Let().Local(Local).IntConst(5);
        A.Switch(4).Local(Local).Case(Next).IntConstByte(5).Jump(End);
        A.Mark(Next).DefaultCase();
        A.FinalFunction(Callee).NameConst(FName("Spawned")).StringConst("text").EndParms();
        A.VirtualFunction(FName("Destroyed")).EndParms();
        A.Context().Self();
        auto Skip = A.ContextMember(4);
        A.Instance(Member).EndSkip(Skip);
        A.Op(EX_UnicodeStringConst).WideText(u"wide");
        A.Native(146).IntOne().RotationConst(1, 2, 3).EndParms();
        A.Native(303).NameConst(FName("Object")).EndParms();
        A.Op(EX_StructMember).Object(Member).Op(EX_VectorConst).Float(1).Float(2).Float(3);
        A.Mark(End).Return().Nothing();
        return A;
    }
};
}

TEST_F(ScriptPackage, SavedAndLoadedScriptKeepsItsLengthAndRemapsObjects)
{
    UFunction* Function = B->Function(Thing, "Sample");
    auto* Local = B->Property<UIntProperty>(Function, "Local");
    UFunction* Callee = B->Function(Thing, "Callee");
    auto* Member = B->Property<UIntProperty>(Thing, "Member");
    Sample(Local, Member, Callee).InstallInto(Function);

    UFunction* Loaded = B->Function(Thing, "LoadedSample");
    auto* NewLocal = B->Property<UIntProperty>(Loaded, "NewLocal");
    UFunction* NewCallee = B->Function(Thing, "NewCallee");
    auto* NewMember = B->Property<UIntProperty>(Thing, "NewMember");

    FRemapArchive Ar;
    TransferScript(Function, Ar);
    // Callee comes before Member because the call stands earlier in the code than the context
    // expression; later uses of Local and Member add no entries.
    ASSERT_EQ(Ar.Saved, (std::vector<UObject*>{Local, Callee, Member}));
    Ar.Loaded = {NewLocal, NewCallee, NewMember};
    Ar.StartLoading();
    // TransferScript loops up to the script's length, so an empty script would load nothing; the
    // saved length is set first and the bytes are then filled in place.
    Loaded->Script.AddZeroed(Function->Script.Num());
    TransferScript(Loaded, Ar);

    const std::vector<uint8_t> Expected = Sample(NewLocal, NewMember, NewCallee).Bytes();
    ASSERT_EQ(Loaded->Script.Num(), static_cast<int32_t>(Expected.size()));
    EXPECT_EQ(std::vector<uint8_t>(Loaded->Script.GetData(), Loaded->Script.GetData() + Loaded->Script.Num()),
              Expected);
    // If the old and new objects gave the same bytes, the comparison above would pass without any
    // remapping.
    EXPECT_NE(Expected, Sample(Local, Member, Callee).Bytes());
}

TEST_F(ScriptPackage, ReferenceArchivesSeeObjectsThatOnlyScriptReferences)
{
    UFunction* Function = B->Function(Thing, "Sample");
    auto* Local = B->Property<UIntProperty>(Function, "Local");
    UFunction* Callee = B->Function(Thing, "Callee");
    auto* Member = B->Property<UIntProperty>(Thing, "Member");
    Sample(Local, Member, Callee).InstallInto(Function);
    const std::vector<uint8_t> Before = Sample(Local, Member, Callee).Bytes();

    FReferenceVisitor Visitor;
    Visitor.Cleared = Callee;
    TransferScript(Function, Visitor);
    EXPECT_TRUE(Visitor.Seen.count(Local) && Visitor.Seen.count(Callee) && Visitor.Seen.count(Member));
    const int32_t CalleeIndex = Callee->GetIndex();
    size_t Operand = 0;
    // Looks for the call token followed by Callee's four-byte index in the untouched copy, since
    // the visited script no longer holds that index. 0 means not found: an operand lies at offset
    // 1 at the earliest.
    for (size_t i = 0; i + 5 <= Before.size() && !Operand; i++)
        Operand = Before[i] == EX_FinalFunction && std::memcmp(&Before[i + 1], &CalleeIndex, 4) == 0 ? i + 1 : 0;
    ASSERT_NE(Operand, 0u);
    int32_t CalleeOperand;
    std::memcpy(&CalleeOperand, &Function->Script(static_cast<int32_t>(Operand)), 4);
    EXPECT_EQ(CalleeOperand, -1);
}

namespace
{
// Code read from a package is outside input: what it gets wrong is a load error, the
// localised "CorruptPackage" (its key here, where localisation has not started).
std::string LoadErrorOf(const std::function<void()>& Call)
{
    // Loading reports its errors by throwing a C string; an empty result means that the call
    // returned normally.
    try
    {
        Call();
    }
    catch (const char* Text)
    {
        return Text;
    }
    return "";
}
}

TEST_F(ScriptPackage, RejectedTokensAreFatalAndLoadedOverrunsLoadErrors)
{
    UFunction* Function = B->Function(Thing, "Bad");
    for (uint8_t Token : {0x03, 0x15, 0x2B, 0x35, 0x37})
    {
        FScriptAssembler A;
        A.Op(Token);
        A.InstallInto(Function);
        FObjectArchive Ar;
        char Expected[32];
        appSprintf(Expected, "Bad expr token %02x", Token);
        EXPECT_EQ(FatalErrorOf([&] { TransferScript(Function, Ar); }), Expected);
    }

    FScriptAssembler Whole;
    Whole.IntConst(5);
    Whole.InstallInto(Function);
    // Keeps this int constant for the last check, where Short has only three bytes, too few for
    // the four-byte operand alone.
    FObjectArchive Ar;
    TransferScript(Function, Ar);
    Ar.StartLoading();
    // Read from a package, a rejected token is the file's fault.
    UFunction* Damaged = B->Function(Thing, "Damaged");
    Damaged->Script.AddZeroed(1);
    for (uint8_t Token : {0x03, 0x37})
    {
        FObjectArchive Loaded;
        Loaded.Serialize(&Token, 1);
        Loaded.StartLoading();
        EXPECT_EQ(LoadErrorOf([&] {
                      int32_t iCode = 0;
                      Damaged->SerializeScriptToken(iCode, Loaded);
                  }),
                  "CorruptPackage")
            << int(Token);
        EXPECT_EQ(Damaged->Script.Num(), 0) << "the refused code is gone";
    }
    // The collector reads the code of the structs it keeps for their references.
    Damaged->SetFlags(RF_Native);
    // Damaged is kept by its RF_Native flag, and its emptied script leaves the collector no bad
    // token to stop at.
    EXPECT_EQ(FatalErrorOf([] { UObject::GarbageCollect(RF_Native); }), "");
    Damaged->ClearFlags(RF_Native);

    UFunction* Short = B->Function(Thing, "Short");
    Short->Script.AddZeroed(3);
    const std::string Error = LoadErrorOf([&] {
        int32_t iCode = 0;
        Short->SerializeScriptToken(iCode, Ar);
    });
    EXPECT_EQ(Error, "CorruptPackage");
}

TEST_F(ScriptPackage, LoadedOperandOfTheWrongClassIsALoadError)
{
    UFunction* Function = B->Function(Thing, "Reads");
    auto* Local = B->Property<UIntProperty>(Function, "Local");
    FScriptAssembler A;
    A.Local(Local);
    A.InstallInto(Function);
    FRemapArchive Ar;
    TransferScript(Function, Ar);
    // Number 0 was saved for Local; it now leads to a class where the token needs a property.
    Ar.Loaded = {Thing};
    Ar.StartLoading();
    const std::string Error = LoadErrorOf([&] { TransferScript(Function, Ar); });
    EXPECT_EQ(Error, "CorruptPackage");
}

TEST_F(ScriptPackage, LabelTableMustBeAligned)
{
    UState* State = B->State(Thing, "Labelled");
    FScriptAssembler Aligned;
    auto Begin = Aligned.NewLabel();
    Aligned.Mark(Begin).Stop();
    Aligned.BeginLabelTable();
    Aligned.LabelEntry(NAME_Begin, Begin).EndLabelTable();
    Aligned.InstallInto(State);
    FObjectArchive Ar;
    TransferScript(State, Ar);

    FScriptAssembler Unaligned;
    // The table token is at offset 0, so its first entry starts at offset 1, which is not a
    // multiple of four; BeginLabelTable above avoids this.
    Unaligned.Op(EX_LabelTable).Name(NAME_None).Int(0);
    Unaligned.InstallInto(State);
    EXPECT_NE(FatalErrorOf([&] { TransferScript(State, Ar); }).find("is not on a four-byte boundary"),
              std::string::npos);
}
