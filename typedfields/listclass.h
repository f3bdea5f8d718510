#pragma once

#include "platform/data/StringList.h"
#include "typedfields/collection.h"

#include <string_view>

// One registry entry: a persistent class and its loader. Making one
// registers the class with the streaming class list.
class TitemClass : public TObject {
public:
    TitemClass(TPersistentClass classRef, TLoadStreamFunc loader);

    TPersistentClass ClassRef;
    TLoadStreamFunc Loader;
};

// The class registry: class names, sorted and compared without regard to
// case, each with its TitemClass (owned). A name already present is refused
// with "String list does not allow duplicates".
class TlistClass : public TStringList {
public:
    TlistClass();

    // Adds the class under the name it reports; the registry is unchanged
    // when the name is already present (the class stays registered with the
    // streaming class list).
    void registerClass(TPersistentClass aClass, TLoadStreamFunc loader);
    // The loader registered under the name (only its first 255 characters
    // count), else LoadNone.
    TLoadStreamFunc getLoadStream(std::string_view className) const;
};

// Loader of an unregistered name: reads nothing and gives no item.
std::unique_ptr<TitemAbstract> LoadNone(TReader& reader);

// The one registry, from StartListClass to EndListClass.
extern TlistClass* ClassRegistry;

void StartListClass();
void EndListClass();

// registerClass on ClassRegistry; raises when the registry is not created
// (a start-up step run out of order).
void RegisterInClassRegistry(TPersistentClass aClass, TLoadStreamFunc loader);
