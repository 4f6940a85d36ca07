#pragma once
// What the data module holds that the collected items work on: the Data
// folder, its database, the content packager and the current publish style.
// The WorkPad takes it rather than the data module itself, so the two never
// need each other's headers.
#include <cstdint>
#include <string>

class SqliteDatabase;
class ContentPackager;

class DataStore
{
public:
    virtual ~DataStore() = default;

    virtual SqliteDatabase &database() const = 0;
    virtual ContentPackager &packager() const = 0;
    // The data folder, ending in a separator.
    virtual const std::string &dataFolder() const = 0;
    // The UniqueID of the current publish style: the first PublishStyles row.
    virtual int64_t currentPublishStyle() const = 0;
};
