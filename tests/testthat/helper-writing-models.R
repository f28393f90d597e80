# Small SBML Level 3 models shared by the tests of the writers: each shows a few of the
# branches that every writer has (placeholder state, assignment rules, piecewise,
# dilution, undefined values, algebraic rules, renamed identifiers).

# A model of the given element lists (vectors of XML strings), as SBML Level 3 text.
listed_model <- function(compartments = NULL, species = NULL, parameters = NULL, rules = NULL,
                         reactions = NULL) {
  section <- function(tag, items) if (length(items)) paste0("<", tag, ">", paste(items, collapse = ""), "</", tag, ">")
  sbml_l3(section("listOfCompartments", compartments), section("listOfSpecies", species),
          section("listOfParameters", parameters), section("listOfRules", rules),
          section("listOfReactions", reactions))
}

# A reaction between a concentration and an amount, a constant species, parameters whose
# identifiers rxode2 (amt) and Julia (end) reserve, one with more digits than six, and a
# piecewise rule.
writer_ode_model <- listed_model(
  compartments = sbml_compartment("cell", size = 2),
  species = c(sbml_species("A", amount = 10, compartment = "cell"),
              sbml_species("N", amount = 10, compartment = "cell", substance_units = TRUE),
              sbml_species("K", amount = 3, compartment = "cell", constant = TRUE)),
  parameters = c(sbml_parameter("k1", 0.666666666666666666), sbml_parameter("amt", 2), sbml_parameter("end", 1e-7),
                 sbml_parameter("y", constant = FALSE)),
  rules = paste0('<assignmentRule variable="y">',
                 mathml(piecewise_ml("<ci>k1</ci>", "<apply><gt/><ci>A</ci><cn>1</cn></apply>", "<cn>0</cn>")),
                 '</assignmentRule>'),
  reactions = sbml_reaction_refs("r1", reactants = sbml_ref("A"), products = sbml_ref("N"),
                                 law = quote(k1 * A * cell * amt)))

# Every species follows an assignment rule, nothing has a rate rule and no parameter is
# free: the placeholder state and an empty ini block.
writer_rules_model <- listed_model(
  compartments = sbml_compartment("c", size = 1),
  species = c(sbml_species("S1", amount = 0, boundary = TRUE), sbml_species("S2", amount = 0, boundary = TRUE)),
  rules = c(sbml_assignment_rule("S2", quote(S1 * 2)), sbml_assignment_rule("S1", quote(3 + time))))

# A compartment with a rate rule dilutes the concentrations inside it (not the amount Am
# nor R, which has a rate rule of its own); a parameter with a rate rule is a state; a
# compartment sized by an assignment rule is written among the rules.
writer_dilution_model <- listed_model(
  compartments = c(sbml_compartment("V", size = 1, constant = FALSE),
                   sbml_compartment("W", size = 1, constant = FALSE)),
  species = c(sbml_species("C", concentration = 1, compartment = "V"),
              sbml_species("D", concentration = 2, compartment = "V"),
              sbml_species("Am", amount = 3, compartment = "V", substance_units = TRUE),
              sbml_species("R", concentration = 4, compartment = "V")),
  parameters = c(sbml_parameter("g", 0.5), sbml_parameter("kp", 0.25), sbml_parameter("q", 1, constant = FALSE)),
  rules = c(sbml_rate_rule("V", quote(g)), sbml_rate_rule("R", 1), sbml_rate_rule("q", quote(-q)),
            sbml_assignment_rule("W", quote(2 * g))),
  reactions = sbml_reaction_refs("make", products = sbml_ref("C"), law = quote(kp)))

# An algebraic rule that cannot be solved, a compartment without size, a compartment rule
# that reads a species and parameters of NaN and infinite value.
writer_warning_model <- listed_model(
  compartments = c(sbml_compartment("c", size = 1), '<compartment id="nosize" constant="true"/>',
                   sbml_compartment("W", size = 3, constant = FALSE)),
  species = c(sbml_species("B", amount = 1), sbml_species("C", amount = 1, compartment = "nosize")),
  parameters = c('<parameter id="p" value="NaN" constant="true"/>', '<parameter id="up" value="INF" constant="true"/>',
                 '<parameter id="down" value="-INF" constant="true"/>'),
  rules = c(sbml_assignment_rule("W", quote(B * 2)), sbml_algebraic_rule(quote(B * B + C * C - 2))))

# Parameters driven by rate rules with a factorial of a value the state gives, and with
# negative numbers behind a unary minus and as the base of a power.
writer_factorial_model <- listed_model(
  compartments = sbml_compartment("c", size = 1),
  parameters = c(sbml_parameter("S1", 1, constant = FALSE), sbml_parameter("S2", 0, constant = FALSE),
                 sbml_parameter("p1", 4), sbml_parameter("p2", 25)),
  rules = c(
    rate_rule_xml("S1", apply_ml(
      "divide", apply_ml("minus", apply_ml("factorial", apply_ml("ceiling", apply_ml("times", ci("p1"), ci("S1"))))),
      ci("p2"))),
    rate_rule_xml("S2", apply_ml(
      "times", apply_ml("minus", '<cn type="integer">-2</cn>'),
      apply_ml("power", '<cn type="integer">-3</cn>', '<cn type="integer">2</cn>'), ci("p1")))))

# A species S in n reactions (n even): S -> Xi at the rate ki * S and Xi -> S at the rate
# bi * Xi, each rate constant of its own, in a compartment of size 2. The rate of S is a sum
# of n terms. The first rate constant is named as a partial sum of the nlmixr2 file would be.
hub_model <- function(n) {
  half <- seq_len(n / 2)
  forward <- c("velkor_S_sum1", paste0("k", half[-1]))
  listed_model(
    compartments = sbml_compartment("c", size = 2),
    species = c(sbml_species("S", concentration = 10),
                vapply(half, function(i) sbml_species(paste0("X", i), concentration = i / 10), "")),
    parameters = c(mapply(sbml_parameter, forward, half / 1000),
                   vapply(half, function(i) sbml_parameter(paste0("b", i), 1 / (i + 10)), "")),
    reactions = c(
      mapply(function(i, k) sbml_reaction_refs(paste0("F", i), reactants = sbml_ref("S"), products = sbml_ref(paste0("X", i)),
                                               law = call("*", as.name(k), quote(S))), half, forward),
      vapply(half, function(i) sbml_reaction_refs(paste0("B", i), reactants = sbml_ref(paste0("X", i)), products = sbml_ref("S"),
                                                  law = call("*", as.name(paste0("b", i)), as.name(paste0("X", i)))), "")))
}
