// Placeholder until the backends land.
int main() { return 0; }
