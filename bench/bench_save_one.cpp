// Saves a database after one change, as every edit does: opens DATABASE, then
// changes one account's remark and saves, `rounds` times, and prints the best time
// of a save in milliseconds and the size of the file it wrote.
// Usage: bench_save_one DATABASE [ROUNDS] < key-text (the file's password, one line)

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "database/password_database.h"

int main(int argc, char** argv) {
  using namespace quillet;
  if (argc < 2) {
    std::cerr << "usage: bench_save_one DATABASE [ROUNDS] < key-text\n";
    return 2;
  }
  const int rounds = argc > 2 ? std::stoi(argv[2]) : 5;
  std::string key;
  std::getline(std::cin, key);
  PswDatabase db;
  if (db.Open(argv[1], SecureString(key)) != 0 || db.Categories().empty() || db.Categories().front().accounts.empty()) {
    std::cerr << "bench_save_one: cannot open " << argv[1] << "\n";
    return 1;
  }
  const CategoryRecord& category = db.Categories().front();
  const AccountRecord& account = category.accounts.front();
  double best = 0;
  for (int i = 0; i < rounds; ++i) {
    AccountTexts texts = account;
    texts.remark.assign("changed in round " + std::to_string(i));
    // EditAccount saves; its time is the save's, give or take one record.
    const auto start = std::chrono::steady_clock::now();
    if (db.EditAccount(category, account, texts) != 0) {
      std::cerr << "bench_save_one: the save failed\n";
      return 1;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (i == 0 || ms < best) best = ms;
  }
  struct stat st {};
  ::stat(argv[1], &st);
  std::printf("%.1f %lld\n", best, static_cast<long long>(st.st_size));
  return 0;
}
