// PLACEHOLDER: replaced by the picture tool.
int main() { return 0; }
