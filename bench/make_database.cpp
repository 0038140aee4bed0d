// Writes a benchmark database: make_database ACCOUNTS PATH, the key text read as one
// line from standard input. Categories of 50 accounts with texts of typical lengths,
// the same as the in-process database benchmarks use.

#include <iostream>
#include <string>

#include "bench_lists.h"
#include "database/psw_nodes.h"
#include "database/psw_serializer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_database ACCOUNTS PATH < key-text\n";
    return 2;
  }
  const int accounts = std::stoi(argv[1]);
  std::string key;
  std::getline(std::cin, key);
  const quillet::NodeChain chain = quillet::MakeNodeChain(quillet::bench::MakeLists(accounts));
  const int result = quillet::CPswSerializer::Save(key, argv[2], chain.get());
  if (result != quillet::CPswSerializer::kOk) {
    std::cerr << "make_database: save failed with " << result << "\n";
    return 1;
  }
  return 0;
}
