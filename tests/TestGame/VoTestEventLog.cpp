/*
 * Writes a recorded event as the text of a call by walking its function's fields, and logs events
 * in that form for the harness. String parameters come from the record's Texts, the other kinds
 * from its parameter values by property name. RecordAndLog borrows the shared GTestEvents to read
 * the event, then takes the entry out again.
 */
#include "VoTestEventLog.h"

#include <cstdio>
#include <cstring>

#include "CoreGlobals.h"
#include "VoScript.h"

namespace
{
bool IsParameter(const UProperty* Property)
{
    return (Property->PropertyFlags & CPF_Parm) && !(Property->PropertyFlags & CPF_ReturnParm);
}

// NextText moves on only at a string parameter, so parameters must be visited in declaration
// order, each once, for the texts to match.
std::string ValueText(const FRecordedEvent& Record, UProperty* Property, size_t& NextText)
{
    char Number[64];
    if (Property->IsA(UStrProperty::StaticClass()))
        return "\"" + Record.Texts.at(NextText++) + "\"";
    if (Property->IsA(UNameProperty::StaticClass()))
        return *FString(*Record.Parm<FName>(Property->GetName())).Caps();
    if (Property->IsA(UFloatProperty::StaticClass()))
        return (std::snprintf(Number, sizeof(Number), "%g", Record.Parm<float>(Property->GetName())), Number);
    // Bools share a word, and the property's mask picks out its own bit.
    if (auto* Bool = Cast<UBoolProperty>(Property))
        return Record.Parm<uint32_t>(Property->GetName()) & Bool->BitMask ? "true" : "false";
    if (Property->IsA(UObjectProperty::StaticClass()))
    {
        const UObject* Object = Record.Parm<UObject*>(Property->GetName());
        return Object ? Object->GetName() : "None";
    }
    return "?";
}
}

std::string DescribeCall(const FRecordedEvent& Record)
{
    std::string Result = std::string(*Record.Event) + "(";
    size_t NextText = 0;
    bool bFirst = true;
    for (UField* Field = Record.Function ? Record.Function->Children : nullptr; Field; Field = Field->Next)
    {
        auto* Property = Cast<UProperty>(Field);
        if (!Property || !IsParameter(Property))
            continue;
        Result += bFirst ? "" : ", ";
        bFirst = false;
        Result += ValueText(Record, Property, NextText);
    }
    return Result + ")";
}

FRecordedEvent RecordAndLog(UObject* Context, FFrame& Stack, void* Result, FName Event)
{
    GTestEvents.Record(Context, Stack, Result, Event);
    FRecordedEvent Taken = std::move(GTestEvents.Records.back());
    GTestEvents.Records.pop_back();
    // Bits keep the time exact where decimals would round: 1.0 logs as 3f800000.
    uint32_t TimeBits = 0;
    std::memcpy(&TimeBits, &Taken.Time, sizeof(TimeBits));
    GLog->Logf("Harness event: %08x %s %s", TimeBits, Taken.Receiver->GetName(), DescribeCall(Taken).c_str());
    return Taken;
}
