// Text lookup for the online functions.
#include "net/OnlineServices.h"

#include "net/ComputerId.h"
#include "ui/StringTable.h"

std::string OnlineServices::text(const std::string& key) const { return strings ? strings->lookup(key) : key; }

std::string OnlineServices::computerIdText() const
{
    ComputerId fresh;
    // Bound by reference, so EnsureComputerId updates the run's shared identity in place; the
    // local one lasts for this call only.
    ComputerId& id = computerId != nullptr ? *computerId : fresh;
    EnsureComputerId(id, identity, system);
    return FormatComputerId(id);
}
