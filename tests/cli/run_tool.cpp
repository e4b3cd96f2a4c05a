// Starts kvt as a child process with its output sent to files, then reads them.
#include "run_tool.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#endif

namespace {

// Runs the tool once, waits for it to end and returns its exit status with both output texts. The
// Windows and the POSIX spawn send the child's output to the same two files in the working
// directory, which are read and removed afterwards. The names are fixed, so runs must not overlap
// there.
const char out_file[] = "kvt_stdout.txt";
const char err_file[] = "kvt_stderr.txt";

// The file's text with "\r\n" taken as "\n"; the file is then removed.
std::string take_text(const char *path) {
  std::string text;
  {
    // The block closes the stream before the removal, which Windows would refuse for an open file.
    // A file that can't be opened gives an empty text.
    std::ifstream in(path, std::ios::binary);
    for (char c : std::string(std::istreambuf_iterator<char>(in), {}))
      if (c != '\r') text += c;
  }
  std::remove(path);
  return text;
}

#ifdef _WIN32
// The Windows test executables live beside the tool.
std::string tool_path() {
  char self[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string path(self, length);
  // Without a separator, npos + 1 wraps to 0 and the bare tool name is left.
  return path.substr(0, path.find_last_of("\\/") + 1) + KVT_TOOL_NAME;
}

HANDLE create_inheritable(const char *path) {
  // TRUE makes the handle inheritable; the child could not write to it otherwise.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

int spawn(const std::vector<std::string> &args) {
  std::string command = "\"" + tool_path() + "\"";
  for (const std::string &arg : args) command += " \"" + arg + "\"";
  HANDLE out = create_inheritable(out_file), err = create_inheritable(err_file);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process = {};
  // Stays 255 if the process can't be started.
  DWORD status = 255;
  if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  // The parent's own handles must go too, or the files could not be removed later.
  CloseHandle(out);
  CloseHandle(err);
  return static_cast<int>(status);
}
#else
int spawn(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  std::string tool = KVT_TOOL;
  argv.push_back(&tool[0]);
  // argv needs writable characters, and its pointers stay valid only while these copies live
  // unchanged.
  std::vector<std::string> copies(args);
  for (std::string &arg : copies) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child;
  int status = 255;
  // An exit code of 3 gives 3, death by signal 11 gives 128 + 11 = 139, and a failed start leaves
  // 255.
  if (posix_spawn(&child, tool.c_str(), &actions, nullptr, argv.data(), nullptr) == 0 &&
      waitpid(child, &status, 0) == child)
    status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  posix_spawn_file_actions_destroy(&actions);
  return status;
}
#endif

} // namespace

ToolRun run_kvt(const std::vector<std::string> &args) {
  int status = spawn(args);
  return {status, take_text(out_file), take_text(err_file)};
}
