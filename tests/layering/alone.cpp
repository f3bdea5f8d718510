// The program each library is linked into alone: it calls nothing, the
// library's whole archive is linked anyway.
int main()
{
    return 0;
}
