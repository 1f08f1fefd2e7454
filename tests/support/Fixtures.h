#pragma once
// Finds the recorded responses and sample files the tests read.
//
// The root is $KELVARIN_FIXTURES when set, else the copy kept in this repository under
// tests/fixtures (innertube/<endpoint>/..., imports/...).

#include <filesystem>
#include <string>
#include <vector>

namespace kelvarin::test {

std::filesystem::path fixtures_root();

// A file of the source tree, e.g. source_path("tests/import/fixtures/x.csv"): $KELVARIN_SOURCE_DIR when
// set, else the tree the tests were built from. Independent of the working folder the test runs in.
std::filesystem::path source_path(const std::string& relative);

// A file below the root, e.g. fixture_path("innertube/next/x.json").
std::filesystem::path fixture_path(const std::string& relative);

// The contents of a file below the root; fails the current test when it is missing.
std::string read_fixture(const std::string& relative);

// Every response file in a folder below the root, sorted by name: recorded request bodies
// (*.request.json) are left out. `extension` filters by suffix (".json" by default; "" for all).
std::vector<std::filesystem::path> fixture_files(const std::string& folder,
                                                 const std::string& extension = ".json");

}  // namespace kelvarin::test
