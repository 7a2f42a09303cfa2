#include <windows.h>

#include <stdio.h>

#include <Ombrel.h>

// Without arguments the program only shows that the kit links. Given movie
// files, it starts the library and loads each as a graph, draws it a few
// times and removes it without ever running it, as a game may; then it ends.
int main(int argc, char** argv) {
  if (argc < 2) return 0;
  char title[64];
  snprintf(title, sizeof title, "kit consumer %lu", GetCurrentProcessId());
  SetMainWindowTitle(title);
  ChangeWindowMode(1);
  SetScreenMode(320, 240, 32, 60);
  SetRunWhileInactive(1);
  if (InitLibrary() != 0) {
    fprintf(stderr, "InitLibrary failed\n");
    return 2;
  }
  int failed = 0;
  for (int i = 1; i < argc; ++i) {
    const int graph = LoadGraphFile(argv[i], 0, 0, 0);
    if (graph == -1) {
      fprintf(stderr, "LoadGraphFile failed: %s\n", argv[i]);
      failed = 3;
      continue;
    }
    for (int pass = 0; pass < 5; ++pass) {
      PutGraph(0, 0, graph, 0);
      PumpMessages();
    }
    if (RemoveGraph(graph, 0) != 0) {
      fprintf(stderr, "RemoveGraph failed: %s\n", argv[i]);
      failed = 4;
    }
  }
  EndLibrary();
  printf("kit consumer: %d movie graphs loaded, drawn and removed\n", argc - 1);
  return failed;
}
