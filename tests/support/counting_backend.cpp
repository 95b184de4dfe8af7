/*
 * Forwards each registry operation to the wrapped backend after raising one counter, and hands
 * back that backend's status unchanged. The count goes up before the call, so refused and failed
 * calls are counted as well. Handles come from the wrapped backend and are passed through
 * untouched, so they work on either object.
 */
#include "support/counting_backend.h"

namespace lumaret {

RegStatus CountingRegistryBackend::OpenKey(KeyHandle parent,
                                           const RegText& path,
                                           AccessMask mask,
                                           bool create,
                                           KeyHandle* out) {
    ++(create ? counts_.creates : counts_.opens);
    return inner_.OpenKey(parent, path, mask, create, out);
}

RegStatus CountingRegistryBackend::OpenKeyNoLinks(KeyHandle parent,
                                                  const RegText& path,
                                                  AccessMask mask,
                                                  bool create,
                                                  KeyHandle* out) {
    // Shares the counters of OpenKey. If the wrapped backend serves this through its own OpenKey,
    // that inner call does not come back through this object, so one call still counts once.
    ++(create ? counts_.creates : counts_.opens);
    return inner_.OpenKeyNoLinks(parent, path, mask, create, out);
}

void CountingRegistryBackend::CloseKey(KeyHandle key) {
    // Counts the request, whether or not the handle was open.
    ++counts_.closes;
    inner_.CloseKey(key);
}

RegStatus CountingRegistryBackend::SetValue(KeyHandle key, const RegText& name, ValueType type, const Bytes& data) {
    ++counts_.setValues;
    return inner_.SetValue(key, name, type, data);
}

RegStatus CountingRegistryBackend::QueryValue(KeyHandle key, const RegText& name, RegValue* out) {
    ++counts_.queries;
    return inner_.QueryValue(key, name, out);
}

RegStatus CountingRegistryBackend::DeleteValue(KeyHandle key, const RegText& name) {
    ++counts_.deleteValues;
    return inner_.DeleteValue(key, name);
}

RegStatus CountingRegistryBackend::DeleteKey(KeyHandle parent, const RegText& name, AccessMask viewBits) {
    ++counts_.deleteKeys;
    return inner_.DeleteKey(parent, name, viewBits);
}

RegStatus CountingRegistryBackend::ListSubkeys(KeyHandle key, std::vector<RegText>* names) {
    // One enumeration is a whole listing, however many names it returns; ListValues raises the
    // same counter.
    ++counts_.enumerations;
    return inner_.ListSubkeys(key, names);
}

RegStatus CountingRegistryBackend::ListValues(KeyHandle key, std::vector<RegText>* names) {
    ++counts_.enumerations;
    return inner_.ListValues(key, names);
}

}  // namespace lumaret
