/**
 * The fixed three-level job taxonomy (category > group > position), in
 * English only; positions are not translated for the Chinese interface.
 *
 * Identifiers are unique across the whole tree and never change:
 * - categories carry their six-digit identifiers ("100000", "101400", ...);
 * - groups are the category's identifier plus 100 times their place among
 *   the category's numbered groups ("100100", "100200", ...);
 * - positions are their group's identifier plus their place in the group,
 *   counted from 1 ("100101", "100102", ...);
 * - the one exception is the applied-AI group "brindlow-ai-product" and its
 *   positions "brindlow-ai-fullstack", "brindlow-ai-agent" and "brindlow-fde",
 *   which carry word identifiers (the group does not take a number, so the
 *   category's numbered groups start at "101500").
 * A position name may appear in two groups under different identifiers
 * ("Validation Engineer", "Strategy Consultant", "Engagement Manager").
 */

export interface JobTaxonomyNode {
  id: string;
  name: string;
  children?: JobTaxonomyNode[];
}

export const jobTaxonomyEn: readonly JobTaxonomyNode[] = [
  {
    id: "100000",
    name: "Software Engineering",
    children: [
      {
        id: "100100",
        name: "Backend Engineering",
        children: [
          { id: "100101", name: "Backend Engineer" },
          { id: "100102", name: "Systems Software Engineer" },
          { id: "100103", name: "API Engineer" },
          { id: "100104", name: "Distributed Systems Engineer" },
          { id: "100105", name: "Platform Engineer" },
          { id: "100106", name: "Full Stack Engineer" },
          { id: "100107", name: "Microservices Engineer" },
          { id: "100108", name: "Application Engineer" },
        ],
      },
      {
        id: "100200",
        name: "Frontend & Mobile Engineering",
        children: [
          { id: "100201", name: "Frontend Engineer" },
          { id: "100202", name: "Web Engineer" },
          { id: "100203", name: "Android Engineer" },
          { id: "100204", name: "iOS Engineer" },
          { id: "100205", name: "Cross-platform Mobile Engineer" },
          { id: "100206", name: "Game Client Engineer" },
          { id: "100207", name: "Technical Artist" },
          { id: "100208", name: "UI Engineer" },
          { id: "100209", name: "Accessibility Engineer" },
        ],
      },
      {
        id: "100300",
        name: "QA & Testing",
        children: [
          { id: "100301", name: "QA Engineer" },
          { id: "100302", name: "Software Test Engineer" },
          { id: "100303", name: "QA Automation Engineer" },
          { id: "100304", name: "Functional Test Engineer" },
          { id: "100305", name: "Software Development Engineer in Test" },
          { id: "100306", name: "Performance Test Engineer" },
          { id: "100307", name: "Security Test Engineer" },
          { id: "100308", name: "Penetration Tester" },
          { id: "100309", name: "Hardware Test Engineer" },
          { id: "100310", name: "QA Manager" },
        ],
      },
    ],
  },
  {
    id: "101400",
    name: "Data & AI",
    children: [
      {
        id: "brindlow-ai-product",
        name: "Applied AI & Deployment",
        children: [
          { id: "brindlow-ai-fullstack", name: "Full-Stack AI Engineer" },
          { id: "brindlow-ai-agent", name: "AI Agent Engineer" },
          { id: "brindlow-fde", name: "Forward Deployed Software Engineer" },
        ],
      },
      {
        id: "101500",
        name: "AI & Machine Learning",
        children: [
          { id: "101501", name: "Machine Learning Engineer" },
          { id: "101502", name: "Deep Learning Engineer" },
          { id: "101503", name: "Computer Vision Engineer" },
          { id: "101504", name: "NLP Engineer" },
          { id: "101505", name: "LLM Engineer" },
          { id: "101506", name: "Machine Learning Engineer, Recommendations" },
          { id: "101507", name: "Search Engineer" },
          { id: "101508", name: "Speech AI Engineer" },
          { id: "101509", name: "Autonomous Driving Engineer" },
          { id: "101510", name: "Applied Machine Learning Engineer" },
          { id: "101511", name: "AI Research Scientist" },
          { id: "101512", name: "AI Data Specialist" },
        ],
      },
      {
        id: "101600",
        name: "Data & Analytics",
        children: [
          { id: "101601", name: "Data Scientist" },
          { id: "101602", name: "Data Analyst" },
          { id: "101603", name: "Analytics Engineer" },
          { id: "101604", name: "Data Engineer" },
          { id: "101605", name: "ETL Engineer" },
          { id: "101606", name: "Data Warehouse Engineer" },
          { id: "101607", name: "BI Engineer" },
          { id: "101608", name: "Data Platform Engineer" },
          { id: "101609", name: "Decision Scientist" },
          { id: "101610", name: "Product Analyst" },
          { id: "101611", name: "Business Intelligence Analyst" },
          { id: "101612", name: "Quantitative Analyst" },
        ],
      },
    ],
  },
  {
    id: "102000",
    name: "Cloud & Security",
    children: [
      {
        id: "102100",
        name: "Cloud & Platform",
        children: [
          { id: "102101", name: "DevOps Engineer" },
          { id: "102102", name: "Site Reliability Engineer" },
          { id: "102103", name: "Cloud Infrastructure Engineer" },
          { id: "102104", name: "Systems Engineer" },
          { id: "102105", name: "Platform Reliability Engineer" },
          { id: "102106", name: "Database Administrator" },
          { id: "102107", name: "System Administrator" },
          { id: "102108", name: "Network Engineer" },
          { id: "102109", name: "MLOps Engineer" },
          { id: "102110", name: "Build & Release Engineer" },
          { id: "102111", name: "Cloud Architect" },
          { id: "102112", name: "Infrastructure Engineer" },
        ],
      },
      {
        id: "102200",
        name: "Security & Support",
        children: [
          { id: "102201", name: "Cybersecurity Engineer" },
          { id: "102202", name: "Cloud Security Engineer" },
          { id: "102203", name: "Security Analyst" },
          { id: "102204", name: "IT Support Engineer" },
          { id: "102205", name: "Technical Support Engineer" },
          { id: "102206", name: "Solutions Support Engineer" },
          { id: "102207", name: "Technical Writer" },
        ],
      },
    ],
  },
  {
    id: "110000",
    name: "Product",
    children: [
      {
        id: "110100",
        name: "Product Management",
        children: [
          { id: "110101", name: "Product Manager" },
          { id: "110102", name: "Associate Product Manager" },
          { id: "110103", name: "Technical Product Manager" },
          { id: "110104", name: "AI Product Manager" },
          { id: "110105", name: "Data Product Manager" },
          { id: "110106", name: "Growth Product Manager" },
          { id: "110107", name: "Platform Product Manager" },
          { id: "110108", name: "Product Operations Manager" },
          { id: "110109", name: "User Researcher" },
          { id: "110110", name: "Game Designer" },
          { id: "110111", name: "B2B Product Manager" },
          { id: "110112", name: "Consumer Product Manager" },
          { id: "110113", name: "Monetization Product Manager" },
          { id: "110114", name: "Program Manager" },
        ],
      },
    ],
  },
  {
    id: "120000",
    name: "Design",
    children: [
      {
        id: "120100",
        name: "Product & Visual Design",
        children: [
          { id: "120101", name: "Product Designer" },
          { id: "120102", name: "UX Designer" },
          { id: "120103", name: "UI Designer" },
          { id: "120104", name: "Interaction Designer" },
          { id: "120105", name: "Visual Designer" },
          { id: "120106", name: "Web Designer" },
          { id: "120107", name: "Graphic Designer" },
          { id: "120108", name: "Motion Designer" },
          { id: "120109", name: "Illustrator" },
          { id: "120110", name: "Brand Designer" },
          { id: "120111", name: "Design Systems Designer" },
          { id: "120112", name: "Design Director" },
          { id: "120113", name: "Service Designer" },
          { id: "120114", name: "Content Designer" },
          { id: "120115", name: "Creative Director" },
          { id: "120116", name: "UX Researcher" },
        ],
      },
    ],
  },
  {
    id: "130000",
    name: "Operations & Success",
    children: [
      {
        id: "130100",
        name: "Operations",
        children: [
          { id: "130101", name: "Operations Manager" },
          { id: "130102", name: "Business Operations Specialist" },
          { id: "130103", name: "Customer Engagement Specialist" },
          { id: "130104", name: "Content Operations Specialist" },
          { id: "130105", name: "Community Manager" },
          { id: "130106", name: "Growth Operations Analyst" },
          { id: "130107", name: "E-commerce Operations Manager" },
          { id: "130108", name: "Marketplace Operations Specialist" },
          { id: "130109", name: "Data Operations Analyst" },
          { id: "130110", name: "Program Operations Manager" },
          { id: "130111", name: "Trust & Safety Specialist" },
          { id: "130112", name: "Content Moderator" },
          { id: "130113", name: "Creator Partnerships Manager" },
          { id: "130114", name: "Localization Program Manager" },
        ],
      },
      {
        id: "130200",
        name: "Customer Success & Support",
        children: [
          { id: "130201", name: "Customer Support Specialist" },
          { id: "130202", name: "Customer Support Lead" },
          { id: "130203", name: "Technical Support Specialist" },
          { id: "130204", name: "Customer Success Manager" },
          { id: "130205", name: "Implementation Specialist" },
          { id: "130206", name: "Account Manager" },
        ],
      },
    ],
  },
  {
    id: "140000",
    name: "Business & Marketing",
    children: [
      {
        id: "140100",
        name: "Marketing",
        children: [
          { id: "140101", name: "Growth Marketing Manager" },
          { id: "140102", name: "Performance Marketing Specialist" },
          { id: "140103", name: "Product Marketing Manager" },
          { id: "140104", name: "Content Marketing Specialist" },
          { id: "140105", name: "Social Media Manager" },
          { id: "140106", name: "SEO Specialist" },
          { id: "140107", name: "CRM Marketing Specialist" },
          { id: "140108", name: "Brand Marketing Manager" },
          { id: "140109", name: "Lifecycle Marketing Manager" },
          { id: "140110", name: "Demand Generation Manager" },
          { id: "140111", name: "Community Marketing Manager" },
          { id: "140112", name: "Communications Manager" },
        ],
      },
      {
        id: "140200",
        name: "Sales & Partnerships",
        children: [
          { id: "140201", name: "Business Development Manager" },
          { id: "140202", name: "Account Executive" },
          { id: "140203", name: "Partnerships Manager" },
          { id: "140204", name: "Sales Engineer" },
          { id: "140205", name: "Solutions Consultant" },
          { id: "140206", name: "Revenue Operations Analyst" },
          { id: "140207", name: "Customer Education Manager" },
          { id: "140208", name: "Enterprise Account Manager" },
          { id: "140209", name: "Strategic Partnerships Manager" },
        ],
      },
    ],
  },
  {
    id: "150000",
    name: "Hardware & Embedded",
    children: [
      {
        id: "150100",
        name: "Electronics & Embedded",
        children: [
          { id: "150101", name: "Embedded Software Engineer" },
          { id: "150102", name: "Firmware Engineer" },
          { id: "150103", name: "Electronics Engineer" },
          { id: "150104", name: "Hardware Engineer" },
          { id: "150105", name: "FPGA Engineer" },
          { id: "150106", name: "PCB Design Engineer" },
          { id: "150107", name: "RF Engineer" },
          { id: "150108", name: "Electrical Engineer" },
          { id: "150109", name: "Robotics Engineer" },
          { id: "150110", name: "Mechatronics Engineer" },
          { id: "150111", name: "Control Systems Engineer" },
          { id: "150112", name: "Validation Engineer" },
          { id: "150113", name: "Manufacturing Test Engineer" },
          { id: "150114", name: "IoT Engineer" },
        ],
      },
    ],
  },
  {
    id: "160000",
    name: "Program & Delivery",
    children: [
      {
        id: "160100",
        name: "Program & Delivery",
        children: [
          { id: "160101", name: "Technical Program Manager" },
          { id: "160102", name: "Project Manager" },
          { id: "160103", name: "Implementation Consultant" },
          { id: "160104", name: "Solutions Architect" },
          { id: "160105", name: "Business Analyst" },
          { id: "160106", name: "Business Systems Analyst" },
          { id: "160107", name: "Scrum Master" },
          { id: "160108", name: "Engagement Manager" },
          { id: "160109", name: "Delivery Manager" },
          { id: "160110", name: "Strategy Consultant" },
        ],
      },
    ],
  },
  {
    id: "170000",
    name: "Finance & Supply Chain",
    children: [
      {
        id: "170100",
        name: "Finance & Accounting",
        children: [
          { id: "170101", name: "Financial Analyst" },
          { id: "170102", name: "FP&A Analyst" },
          { id: "170103", name: "Investment Analyst" },
          { id: "170104", name: "Equity Research Analyst" },
          { id: "170105", name: "Corporate Finance Associate" },
          { id: "170106", name: "Accountant" },
          { id: "170107", name: "Audit Associate" },
          { id: "170108", name: "Tax Associate" },
          { id: "170109", name: "Treasury Analyst" },
          { id: "170110", name: "Risk Analyst" },
          { id: "170111", name: "Internal Controls Analyst" },
          { id: "170112", name: "Finance Manager" },
        ],
      },
      {
        id: "170200",
        name: "Consulting & Strategy",
        children: [
          { id: "170201", name: "Management Consultant" },
          { id: "170202", name: "Strategy Consultant" },
          { id: "170203", name: "Operations Consultant" },
          { id: "170204", name: "Technology Consultant" },
          { id: "170205", name: "Business Transformation Consultant" },
          { id: "170206", name: "Associate Consultant" },
          { id: "170207", name: "Engagement Manager" },
          { id: "170208", name: "Deal Advisory Analyst" },
        ],
      },
      {
        id: "170300",
        name: "Supply Chain & Procurement",
        children: [
          { id: "170301", name: "Supply Chain Analyst" },
          { id: "170302", name: "Procurement Specialist" },
          { id: "170303", name: "Strategic Sourcing Manager" },
          { id: "170304", name: "Demand Planner" },
          { id: "170305", name: "Supply Planner" },
          { id: "170306", name: "Logistics Coordinator" },
          { id: "170307", name: "Operations Planner" },
          { id: "170308", name: "Inventory Analyst" },
        ],
      },
    ],
  },
  {
    id: "180000",
    name: "Life Sciences & Health",
    children: [
      {
        id: "180100",
        name: "Biotech & Pharmaceuticals",
        children: [
          { id: "180101", name: "Research Associate" },
          { id: "180102", name: "Scientist" },
          { id: "180103", name: "Clinical Research Associate" },
          { id: "180104", name: "Clinical Trial Manager" },
          { id: "180105", name: "Regulatory Affairs Specialist" },
          { id: "180106", name: "Medical Affairs Associate" },
          { id: "180107", name: "Bioinformatics Scientist" },
          { id: "180108", name: "Drug Safety Associate" },
        ],
      },
      {
        id: "180200",
        name: "Medical Devices & Healthcare",
        children: [
          { id: "180201", name: "Medical Device Engineer" },
          { id: "180202", name: "Quality Engineer" },
          { id: "180203", name: "Validation Engineer" },
          { id: "180204", name: "Manufacturing Engineer" },
          { id: "180205", name: "Field Application Specialist" },
          { id: "180206", name: "Clinical Application Specialist" },
          { id: "180207", name: "Healthcare Data Analyst" },
          { id: "180208", name: "Biomedical Engineer" },
        ],
      },
    ],
  },
  {
    id: "190000",
    name: "Education & Media",
    children: [
      {
        id: "190100",
        name: "Education",
        children: [
          { id: "190101", name: "Instructional Designer" },
          { id: "190102", name: "Curriculum Developer" },
          { id: "190103", name: "Education Program Manager" },
          { id: "190104", name: "Learning Experience Designer" },
          { id: "190105", name: "Academic Advisor" },
          { id: "190106", name: "Teacher" },
          { id: "190107", name: "Teaching Assistant" },
          { id: "190108", name: "Admissions Counselor" },
        ],
      },
      {
        id: "190200",
        name: "Content & Media",
        children: [
          { id: "190201", name: "Content Strategist" },
          { id: "190202", name: "Content Editor" },
          { id: "190203", name: "Copywriter" },
          { id: "190204", name: "Technical Editor" },
          { id: "190205", name: "Video Producer" },
          { id: "190206", name: "Podcast Producer" },
          { id: "190207", name: "Journalist" },
          { id: "190208", name: "Media Planner" },
          { id: "190209", name: "Communications Specialist" },
          { id: "190210", name: "Content Creator" },
        ],
      },
    ],
  },
  {
    id: "200000",
    name: "Legal, HR & Finance",
    children: [
      {
        id: "200100",
        name: "Legal",
        children: [
          { id: "200101", name: "Legal Counsel" },
          { id: "200102", name: "Corporate Counsel" },
          { id: "200103", name: "Compliance Analyst" },
          { id: "200104", name: "Privacy Counsel" },
          { id: "200105", name: "Contracts Manager" },
          { id: "200106", name: "Paralegal" },
          { id: "200107", name: "Regulatory Compliance Specialist" },
        ],
      },
      {
        id: "200200",
        name: "Human Resources",
        children: [
          { id: "200201", name: "HR Generalist" },
          { id: "200202", name: "Talent Acquisition Specialist" },
          { id: "200203", name: "Recruiter" },
          { id: "200204", name: "People Operations Specialist" },
          { id: "200205", name: "Compensation & Benefits Analyst" },
          { id: "200206", name: "HR Business Partner" },
          { id: "200207", name: "Learning & Development Specialist" },
          { id: "200208", name: "People Analytics Analyst" },
        ],
      },
      {
        id: "200300",
        name: "Corporate Finance",
        children: [
          { id: "200301", name: "Corporate Development Analyst" },
          { id: "200302", name: "Strategic Finance Analyst" },
          { id: "200303", name: "Revenue Analyst" },
          { id: "200304", name: "Pricing Analyst" },
          { id: "200305", name: "Business Finance Manager" },
          { id: "200306", name: "Investor Relations Associate" },
        ],
      },
    ],
  },
];

/** The taxonomy the picker offers (English for every interface language). */
export function getJobTaxonomy(): readonly JobTaxonomyNode[] {
  return jobTaxonomyEn;
}

/** Categories whose positions take a programming language as a second step. */
export const languageCategoryIds: readonly string[] = ["100000", "101400"];

export interface ProgrammingLanguage {
  id: string;
  name: string;
}

export const programmingLanguages: readonly ProgrammingLanguage[] = [
  { id: "javascript", name: "JavaScript" },
  { id: "typescript", name: "TypeScript" },
  { id: "python", name: "Python" },
  { id: "java", name: "Java" },
  { id: "cpp", name: "C/C++" },
  { id: "csharp", name: "C#" },
  { id: "go", name: "Go" },
  { id: "php", name: "PHP" },
  { id: "swift", name: "Swift" },
  { id: "kotlin", name: "Kotlin" },
  { id: "rust", name: "Rust" },
  { id: "ruby", name: "Ruby" },
];
