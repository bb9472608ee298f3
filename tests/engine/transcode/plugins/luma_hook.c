/* A video-hook plug-in for the engine tests: fills the luma plane of every 8-bit YUV
   picture with the value given as its first argument (default 235). "refuse" as the
   argument makes Configure fail. Built without Process when VM_HOOK_NO_PROCESS is set. */
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
  uint8_t* data[4];
  int linesize[4];
} Picture;

typedef struct {
  int luma;
} Context;

int Configure(void** ctx, int argc, char* argv[]) {
  Context* c = (Context*)malloc(sizeof(Context));
  if (!c) return -1;
  c->luma = 235;
  if (argc > 1) {
    if (strcmp(argv[1], "refuse") == 0) {
      free(c);
      return -1;
    }
    c->luma = atoi(argv[1]);
  }
  *ctx = c;
  return 0;
}

#ifndef VM_HOOK_NO_PROCESS
void Process(void* ctx, Picture* picture, int pixFmt, int width, int height, int64_t pts) {
  const Context* c = (const Context*)ctx;
  (void)pixFmt;
  (void)pts;
  for (int y = 0; y < height; ++y)
    memset(picture->data[0] + (ptrdiff_t)y * picture->linesize[0], c->luma, width);
}
#endif

void Release(void* ctx) {
  free(ctx);
}
