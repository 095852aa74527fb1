// The render iterator of an actor: by default one item, the actor that owns it.
#include "VoActor.h"
#include "VoOutputDevice.h"
#include "VoResourceClasses.h"

static_assert(sizeof(URenderIterator) == 88, "the script class RenderIterator is 88 bytes");

void URenderIterator::ConstructFields()
{
    check(GetOuter()->IsA( AActor::StaticClass() ));
    check(sizeof(URenderIterator)==URenderIterator::StaticClass()->GetPropertiesSize());
    ItemCount = 0;
    Observer = nullptr;
}

void URenderIterator::Init(APlayerPawn* InObserver)
{
    Observer = InObserver;
}

void URenderIterator::First()
{
    ItemIndex = 0;
}

void URenderIterator::Next()
{
    ItemIndex++;
}

UBOOL URenderIterator::IsDone()
{
    return ItemIndex >= ItemCount;
}

AActor* URenderIterator::GetCurrent()
{
    return static_cast<AActor*>(GetOuter());
}
