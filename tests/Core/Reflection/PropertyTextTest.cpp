/*
 * Takes property values to text and back: enumerated bytes, structs, arrays, strings and object
 * references, and then the token reader by itself. An import returns the place where reading
 * stopped, or null if the text is refused, so the tests check the result and the stored value
 * separately. An export fills a buffer of a given size, and a struct given a second value to
 * compare with writes only the members that differ. One test runs its imports on a thread whose
 * stack it has filled beforehand.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pthread.h>

#include "PropertyTestSupport.h"

namespace
{
class PropertyText : public FPropertyTest
{
protected:
    // Size is the room the export is told it has, terminator included, so a small one shows how
    // text is cut short.
    std::string Export(UProperty* Property, const uint8_t* Value, const uint8_t* Delta = nullptr, int32_t Size = 1024)
    {
        std::vector<char> Out(Size);
        Property->ExportTextItem(Out.data(), Size, Value, Delta, 0);
        return Out.data();
    }
};

TEST_F(PropertyText, EnumeratedByteUsesNamesAndNumbersOutOfRange)
{
    UStruct* Holder = MakeStruct("Holder");
    auto* Letters = static_cast<UEnum*>(Make(UEnum::StaticClass(), "Letters", Holder));
    // A name's position is the byte's value, so D stands for 3.
    for (const char* Name : {"A", "B", "C", "D"})
        Letters->Names.AddItem(FName(Name));
    auto* Letter = Add<UByteProperty>(Holder, "Letter");
    Letter->Enum = Letters;
    Link(Holder);

    uint8_t Value = 3;
    EXPECT_EQ(Export(Letter, &Value), "D");
    Value = 0;
    ASSERT_NE(Letter->ImportText("D", &Value, 0), nullptr);
    EXPECT_EQ(Value, 3);
    // Digits are refused on import for an enumerated byte, even when the number has a name.
    EXPECT_EQ(Letter->ImportText("3", &Value, 0), nullptr);
    Value = 7;
    // With four names, 7 lies past the last, so the number itself is written.
    EXPECT_EQ(Export(Letter, &Value), "7");
}

// Runs Body on a thread whose stack starts filled with non-zero bytes, so that a buffer read
// before it is written holds no terminator by chance, as fresh stack memory often does.
void RunOnDirtyStack(const std::function<void()>& Body)
{
    constexpr size_t STACK_BYTES = size_t(4) << 20;
    // The block is page-aligned for use as a thread stack, and its size is a multiple of that
    // alignment. It is freed when this function returns, after the thread has been joined.
    std::unique_ptr<char, decltype(&std::free)> Stack(static_cast<char*>(std::aligned_alloc(4096, STACK_BYTES)),
                                                      &std::free);
    std::memset(Stack.get(), 'x', STACK_BYTES);
    pthread_attr_t Attributes;
    pthread_attr_init(&Attributes);
    pthread_attr_setstack(&Attributes, Stack.get(), STACK_BYTES);
    // A lambda without captures converts to the plain function pointer that pthread_create takes.
    // Body is passed by address, which stays valid because the join comes before the return.
    auto Run = [](void* Argument) -> void* {
        (*static_cast<const std::function<void()>*>(Argument))();
        return nullptr;
    };
    pthread_t Thread;
    const int Made = pthread_create(&Thread, &Attributes, Run, const_cast<std::function<void()>*>(&Body));
    pthread_attr_destroy(&Attributes);
    // Without a created thread there is nothing to join, so this has to come before the join.
    ASSERT_EQ(Made, 0);
    pthread_join(Thread, nullptr);
}

// The name is looked up only in a token that was read whole: an overlong one leaves the
// token buffer unterminated.
TEST_F(PropertyText, EnumeratedByteRefusesATokenLongerThanItsBuffer)
{
    UStruct* Holder = MakeStruct("Holder");
    auto* Letters = static_cast<UEnum*>(Make(UEnum::StaticClass(), "Letters", Holder));
    Letters->Names.AddItem(FName("A"));
    auto* Letter = Add<UByteProperty>(Holder, "Letter");
    Letter->Enum = Letters;
    Link(Holder);

    const std::string Long(4000, 'A');
    // Bare and quoted tokens are read by different rules, so both forms are tried at a length no
    // token buffer here should hold.
    for (const std::string& Text : {Long, "\"" + Long + "\""})
    {
        uint8_t Value = 9;
        RunOnDirtyStack([&] { EXPECT_EQ(Letter->ImportText(Text.c_str(), &Value, 0), nullptr) << Text.substr(0, 2); });
        // A refused token must leave the old byte as it was.
        EXPECT_EQ(Value, 9);
    }
}

TEST_F(PropertyText, StructImportsMembersAndReportsBadText)
{
    UStruct* Point = MakeStruct("Point");
    auto* X = Add<UIntProperty>(Point, "X");
    auto* Y = Add<UIntProperty>(Point, "Y");
    auto* Key = Add<UIntProperty>(Point, "Key", 3);
    Link(Point);
    UStruct* Holder = MakeStruct("Holder");
    auto* Where = Add<UStructProperty>(Holder, "Where");
    Where->Struct = Point;
    Link(Holder);

    std::vector<uint8_t> Value(Point->PropertiesSize);
    // The index counts ints of 4 bytes from the property's offset, so Key[2] is read 8 bytes past
    // Key.
    auto IntAt = [&](UProperty* P, int32_t i = 0) { return *reinterpret_cast<int32_t*>(&Value[P->Offset + 4 * i]); };
    EXPECT_STREQ(Where->ImportText("(X=1,Y=2)", Value.data(), 0), "");
    EXPECT_EQ(IntAt(X), 1);
    EXPECT_EQ(IntAt(Y), 2);
    // Members must be separated by commas. The semicolon makes the import fail, with a warning in
    // the log.
    EXPECT_EQ(Where->ImportText("(X=1;Y=2)", Value.data(), 0), nullptr);
    EXPECT_EQ(Log.Texts.back(), "ImportText: Bad termination");
    EXPECT_EQ(Log.Events.back(), NAME_Warning);
    // An unknown member is skipped together with its bracketed value, so the comma inside (1,2)
    // does not end it and X is still read.
    EXPECT_STREQ(Where->ImportText("(Q=(1,2),X=4)", Value.data(), 0), "");
    EXPECT_EQ(IntAt(X), 4);
    // Key has three elements. Index 5 lies outside them, yet it does not make the import fail.
    EXPECT_STREQ(Where->ImportText("(Key[2]=5,Key[5]=6)", Value.data(), 0), "");
    EXPECT_EQ(IntAt(Key, 2), 5);
    // Three malformed texts: no opening parenthesis, an index that is not a number, and an end of
    // text inside a skipped value.
    EXPECT_EQ(Where->ImportText("X=1", Value.data(), 0), nullptr);
    EXPECT_EQ(Where->ImportText("(Key[x]=1)", Value.data(), 0), nullptr);
    EXPECT_EQ(Where->ImportText("(Q=(1,2", Value.data(), 0), nullptr);

    std::vector<uint8_t> Delta(Value);
    // Two equal values give empty text and not a pair of parentheses.
    EXPECT_EQ(Export(Where, Value.data(), Delta.data()), "");
    *reinterpret_cast<int32_t*>(&Value[X->Offset]) = 9;
    EXPECT_EQ(Export(Where, Value.data(), Delta.data()), "(X=9)");
    // Room for 4 leaves three characters and the terminator.
    EXPECT_EQ(Export(Where, Value.data(), Delta.data(), 4), "(X=");
}

TEST_F(PropertyText, ArraysAndFixedArraysRoundTrip)
{
    UStruct* Holder = MakeStruct("Holder");
    auto* Pair = Add<UFixedArrayProperty>(Holder, "Pair");
    Pair->Inner = MakeInner<UIntProperty>(Pair);
    Pair->Count = 2;
    auto* Words = Add<UArrayProperty>(Holder, "Words");
    Words->Inner = MakeInner<UStrProperty>(Words);
    Link(Holder);

    int32_t Ints[2] = {};
    EXPECT_STREQ(Pair->ImportText("(1,2)", reinterpret_cast<uint8_t*>(Ints), 0), "");
    EXPECT_EQ(Export(Pair, reinterpret_cast<uint8_t*>(Ints)), "(1,2)");

    TArray<FString> Strings;
    auto* Data = reinterpret_cast<uint8_t*>(&Strings);
    // The text holds \22, a hexadecimal escape for a double quote. The comma before the closing
    // parenthesis adds no third element.
    EXPECT_STREQ(Words->ImportText("(\"a\\22b\",plain,)", Data, 0), "");
    ASSERT_EQ(Strings.Num(), 2);
    EXPECT_STREQ(*Strings(0), "a\"b");
    // The inner quote is written as it stands, and the word that was read bare comes back in
    // quotes.
    EXPECT_EQ(Export(Words, Data), "(\"a\"b\",\"plain\")");
    TArray<FString> Shorter;
    // Unlike a struct, an array that differs from the compared value is written whole.
    EXPECT_EQ(Export(Words, Data, reinterpret_cast<uint8_t*>(&Shorter)), "(\"a\"b\",\"plain\")");
    Words->DestroyValue(Data);
}

// Importing over strings that already hold text releases them (the leak checker sees the rest).
TEST_F(PropertyText, FixedArrayImportReleasesTheOldStrings)
{
    UStruct* Holder = MakeStruct("Holder");
    auto* Names = Add<UFixedArrayProperty>(Holder, "Names");
    Names->Inner = MakeInner<UStrProperty>(Names);
    Names->Count = 2;
    Link(Holder);

    FString Strings[2];
    auto* Data = reinterpret_cast<uint8_t*>(Strings);
    EXPECT_STREQ(Names->ImportText("(first,second)", Data, 0), "");
    // The second import meets strings that own text already, which is the case under test.
    EXPECT_STREQ(Names->ImportText("(third,fourth)", Data, 0), "");
    EXPECT_STREQ(*Strings[0], "third");
    EXPECT_STREQ(*Strings[1], "fourth");
}

TEST_F(PropertyText, ObjectReferencesByPathAndByClass)
{
    UObject* First = Make(UPackage::StaticClass(), "First");
    UObject* Second = Make(UPackage::StaticClass(), "Second");
    UStruct* Holder = MakeStruct("Holder");
    auto* Refs = Add<UArrayProperty>(Holder, "Refs");
    auto* Inner = MakeInner<UObjectProperty>(Refs);
    Inner->PropertyClass = UPackage::StaticClass();
    Refs->Inner = Inner;
    Link(Holder);

    UObject* Ref = First;
    // None is a successful import that clears the reference, so it returns the empty rest and not
    // null.
    EXPECT_STREQ(Inner->ImportText("None", reinterpret_cast<uint8_t*>(&Ref), 0), "");
    EXPECT_EQ(Ref, nullptr);
    // Reading stops at the comma, which lets the array import below split its list at the same
    // character.
    EXPECT_STREQ(Inner->ImportText("Package'ObjTest.Second',", reinterpret_cast<uint8_t*>(&Ref), 0), ",");
    EXPECT_EQ(Ref, Second);
    EXPECT_EQ(Export(Inner, reinterpret_cast<uint8_t*>(&Ref)), "Package'ObjTest.Second'");
    EXPECT_EQ(Inner->ImportText("NoSuchClass'ObjTest.Second'", reinterpret_cast<uint8_t*>(&Ref), 0), nullptr);
    EXPECT_EQ(Ref, Second);

    TArray<UObject*> List;
    // A bare path without a class name works too, here for both elements.
    EXPECT_STREQ(Refs->ImportText("(ObjTest.First,ObjTest.Second)", reinterpret_cast<uint8_t*>(&List), 0), "");
    ASSERT_EQ(List.Num(), 2);
    EXPECT_EQ(List(0), First);
    EXPECT_EQ(List(1), Second);
}

TEST_F(PropertyText, ReadTokenForms)
{
    // Sixteen bytes hold at most fifteen characters and the terminator.
    char Token[16];
    // The reader sees "A\41\\", where \41 is the hexadecimal code of A and the doubled backslash
    // stands for one, giving AA\.
    EXPECT_STREQ(ReadToken("\"A\\41\\\\\" rest", Token, 16), " rest");
    EXPECT_STREQ(Token, "AA\\");
    // The last argument decides whether a dot belongs to the token: 1 reads Pkg.Name, while 0
    // stops at Pkg and leaves the dot in the rest.
    EXPECT_STREQ(ReadToken("Pkg.Name x", Token, 16, 1), " x");
    EXPECT_STREQ(Token, "Pkg.Name");
    EXPECT_STREQ(ReadToken("Pkg.Name x", Token, 16, 0), ".Name x");
    EXPECT_STREQ(Token, "Pkg");
    // A character that cannot start a word is put in the token but not consumed, so the caller
    // still finds it in the rest.
    EXPECT_STREQ(ReadToken("(x", Token, 16), "(x");
    EXPECT_STREQ(Token, "(");
    // Seventeen letters do not fit, quoted or bare, and a quote that is never closed is refused as
    // well.
    EXPECT_EQ(ReadToken("ABCDEFGHIJKLMNOPQ", Token, 16), nullptr);
    EXPECT_EQ(ReadToken("\"ABCDEFGHIJKLMNOPQ\"", Token, 16), nullptr);
    EXPECT_EQ(ReadToken("\"open", Token, 16), nullptr);
}
}
