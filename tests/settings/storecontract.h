#pragma once

// The contract every settings store must keep, written once and run against
// each backend (the registry file here, the Windows registry on Windows).
//
// A backend plugs in by implementing StoreBackend, which sets up and inspects
// the key behind the store's back, and by instantiating the suite in its own
// test source:
//
//     CELLWRIGHT_INSTANTIATE_STORE_CONTRACT(RegistryFile,
//         [] { return std::make_unique<RegistryFileBackend>(); });
//
// and by linking the OBJECT library cellwright_store_contract (the suite's
// tests, storecontract.cpp) into the same executable.

#include "settings/registryfile.h"
#include "settings/registrystore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace cellwright::settings::contract {

// A value as the store holds it: its type and its data, byte for byte. The
// type numbers are the registry's (kRegSz and so on, from the file format).
using ValueType = RegistryValueType;
using RawValue = RegistryValue;

void PrintTo(const RawValue &value, std::ostream *out);

// A value as the program writes it: the text and one zero byte (REG_SZ), or
// the number in 4 bytes, lowest first (REG_DWORD).
RawValue sz(std::string_view text);
RawValue dword(std::uint32_t number);

// Whether a backend could bring its key into a condition, and if not, why
// (the case is then skipped with that reason).
struct Arrangement
{
    bool done = true;
    std::string whyNot;

    static Arrangement arranged() { return {}; }
    static Arrangement impossible(std::string reason) { return {false, std::move(reason)}; }
};

// One backend under test. Each test case gets a fresh one, whose key starts
// missing; the destructor removes whatever the case left behind.
class StoreBackend
{
public:
    virtual ~StoreBackend() = default;

    // A store on this backend's key. May be called more than once in a case;
    // every store sees the same key.
    virtual std::unique_ptr<RegistryStore> makeStore() = 0;

    // Whether the key exists now.
    virtual bool keyExists() = 0;

    // Creates the key, empty, when it is missing.
    virtual void createKey() = 0;

    // Creates the key when missing and creates or replaces one value with
    // exactly this type and these bytes.
    virtual void setRawValue(std::string_view name, ValueType type, std::string_view bytes) = 0;

    // The value as stored, or nothing when the key or the value is missing.
    virtual std::optional<RawValue> rawValue(std::string_view name) = 0;

    // The existing key may still be read, but opening it for full access
    // fails.
    virtual Arrangement makeReadOnly() = 0;

    // The existing key can be opened neither for full access nor for reading.
    virtual Arrangement makeUnopenable() = 0;

    // Undoes makeReadOnly or makeUnopenable, so that rawValue can look at the
    // key again. Called before every check of what was saved.
    virtual void restoreAccess() = 0;
};

using StoreBackendFactory = std::function<std::unique_ptr<StoreBackend>()>;

// A backend as the suite's parameter, shown by its name in test listings.
struct BackendParam
{
    std::string name;
    StoreBackendFactory make;
};

void PrintTo(const BackendParam &backend, std::ostream *out);

// How the key stands before the load of a case.
enum class KeyState
{
    Missing,    // no key at all
    Present,    // the key with the values of the case
    ReadOnly,   // the same, readable but not writable
    Unopenable, // the same, neither readable nor writable
};

// One row of the contract: what is stored, what the load gives, what the
// save that follows leaves in the store.
struct StoreCase
{
    const char *name;
    KeyState key = KeyState::Present;
    std::optional<RawValue> storedDelimiter;
    std::optional<RawValue> storedDisCopyConf;

    std::string loadedDelimiter;
    bool loadedDisCopyConf = false;
    // The message of the one error the load reports, if any.
    std::optional<std::string> loadError;

    // Written by the save of the loaded settings; nothing means "missing".
    std::optional<RawValue> savedDelimiter;
    std::optional<RawValue> savedDisCopyConf;
};

void PrintTo(const StoreCase &row, std::ostream *out);

// The table of rows, shared by every backend.
const std::vector<StoreCase> &storeContractCases();

using StoreContractParam = std::tuple<BackendParam, StoreCase>;

class StoreContract : public ::testing::TestWithParam<StoreContractParam>
{
protected:
    void SetUp() override { m_backend = std::get<0>(GetParam()).make(); }
    void TearDown() override { m_backend.reset(); }

    StoreBackend &backend() { return *m_backend; }

private:
    std::unique_ptr<StoreBackend> m_backend;
};

// Tests that need only a backend, not a row.
class StoreContractRoundTrip : public ::testing::TestWithParam<BackendParam>
{
protected:
    void SetUp() override { m_backend = GetParam().make(); }
    void TearDown() override { m_backend.reset(); }

    StoreBackend &backend() { return *m_backend; }

private:
    std::unique_ptr<StoreBackend> m_backend;
};

std::string storeCaseName(const ::testing::TestParamInfo<StoreContractParam> &info);

} // namespace cellwright::settings::contract

// Runs the whole contract against one backend. `prefix` names the backend in
// the test names; `factory` is callable as StoreBackendFactory. Used at
// namespace scope, followed by a semicolon.
#define CELLWRIGHT_INSTANTIATE_STORE_CONTRACT(prefix, factory)                                     \
    namespace cellwright::settings::contract {                                                     \
    INSTANTIATE_TEST_SUITE_P(prefix, StoreContract,                                                \
                             ::testing::Combine(::testing::Values(BackendParam{                    \
                                                    #prefix, StoreBackendFactory(factory)}),       \
                                                ::testing::ValuesIn(storeContractCases())),        \
                             storeCaseName);                                                       \
    INSTANTIATE_TEST_SUITE_P(prefix, StoreContractRoundTrip,                                       \
                             ::testing::Values(BackendParam{#prefix,                               \
                                                            StoreBackendFactory(factory)}),        \
                             [](const auto &) { return std::string("Settings"); });                \
    }                                                                                              \
    static_assert(true)
