// Stand-in for a test program that needs the web engine, in builds without it.
int main()
{
    return 0;
}
