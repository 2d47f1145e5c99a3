/* A program of someone else's using the installed library: connect, then
 * print X's maximum speed, a parameter read from the controller. */
#include <movaris.h>
#include <stdio.h>

int main(void) {
  double speed[4];
  int result = movaris_initial();
  if (result == 0) result = movaris_get_max_speed(speed);
  if (result == 0)
    printf("%g\n", speed[0]);
  else
    fprintf(stderr, "movaris: result %d\n", result);
  movaris_close();
  return result == 0 ? 0 : 1;
}
