/*
 * Maps class names to the loaders that rebuild their items from a stream. StartListClass must run
 * before any registration; afterwards getLoadStream gives a loader that the caller runs on its
 * reader.
 */
#include "typedfields/listclass.h"

#include <memory>
#include <string>

TlistClass* ClassRegistry = nullptr;

namespace {

// The registry's names are short strings: a longer name counts by its
// first 255 characters.
constexpr std::size_t shortStringLength = 255;

} // namespace

TitemClass::TitemClass(TPersistentClass classRef, TLoadStreamFunc loader) : ClassRef(classRef), Loader(loader)
{
    RegisterClass(classRef);
}

TlistClass::TlistClass() : TStringList(true)
{
    SetSorted(true);
    SetDuplicates(TDuplicates::dupError);
}

void TlistClass::registerClass(TPersistentClass aClass, TLoadStreamFunc loader)
{
    if (aClass == nullptr)
        throw Exception("No se puede registrar una clase vacía");
    auto entry = std::make_unique<TitemClass>(aClass, loader);
    // When the name is a duplicate this raises while entry still owns the object, so it is freed.
    AddObject(aClass->Name, entry.get());
    (void)entry.release(); // the list owns it now
}

TLoadStreamFunc TlistClass::getLoadStream(std::string_view className) const
{
    if (className.size() > shortStringLength)
        className = className.substr(0, shortStringLength);
    int index = 0;
    if (Find(className, index)) {
        const auto* entry = static_cast<const TitemClass*>(Objects(index));
        // An entry registered with a null loader is treated like an unknown name.
        if (entry != nullptr && entry->Loader != nullptr)
            return entry->Loader;
    }
    // The result is thus never a null pointer; callers test the item for empty instead.
    return &LoadNone;
}

std::unique_ptr<TitemAbstract> LoadNone(TReader&)
{
    return nullptr;
}

void RegisterInClassRegistry(TPersistentClass aClass, TLoadStreamFunc loader)
{
    if (ClassRegistry == nullptr)
        throw Exception("El registro de clases no está creado");
    ClassRegistry->registerClass(aClass, loader);
}

void StartListClass()
{
    if (ClassRegistry == nullptr)
        ClassRegistry = new TlistClass;
}

void EndListClass()
{
    delete ClassRegistry;
    ClassRegistry = nullptr;
}
