/* Windows: MinGW-w64's own sin and cos (its libmingwex, linked ahead of
 * the C runtime's) use the x87 fsin and fcos instructions, whose argument
 * reduction is off near multiples of pi/2: cos(pi/2) comes out as
 * 6.12303e-17 for 6.12323e-17, which moves kinematics and vertices. The C
 * runtime's own (msvcrt.dll) gave the worked figures as glibc's do on
 * Linux, as far as they were tried: Wine's msvcrt, not Microsoft's; these
 * definitions, found before libmingwex's, call them; so does sincos, into
 * which GCC joins a sin and a cos of one angle. tan, atan and asin come
 * from the runtime already. */
extern double (*__imp_sin)(double);
extern double (*__imp_cos)(double);

double sin(double x)
{
    return __imp_sin(x);
}

double cos(double x)
{
    return __imp_cos(x);
}

void sincos(double x, double* s, double* c)
{
    *s = __imp_sin(x);
    *c = __imp_cos(x);
}
